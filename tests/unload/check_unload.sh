#!/usr/bin/env bash
# Loads the bundle in the render host under LeakSanitizer (its standalone runtime, preloaded),
# plays a few notes and lets the host unload it at exit. What the bundle still holds only through
# its own statics is unreachable once it is unloaded, and LeakSanitizer reports it: the check
# fails on any report.
#
#   check_unload.sh LSAN_RUNTIME RENDER_HOST BUNDLE
set -u
runtime=$1 render=$2 bundle=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A home of its own for the plug-in's settings, and a display name no server can have: the
# framework would otherwise try ":0.0".
HOME=$work DISPLAY=:no-display LD_PRELOAD=$runtime LSAN_OPTIONS=exitcode=23 \
    "$render" "$bundle" --seconds 0.5 --preroll 0.5 --note 60:100:0:0.3 --out "$work/out.wav" \
    >"$work/stdout" 2>"$work/stderr"
status=$?
cat "$work/stdout" "$work/stderr"
if grep -q "LeakSanitizer" "$work/stderr"; then
    echo "check_unload: LeakSanitizer reported leaks (exit status $status)"
    exit 1
fi
if [ "$status" -ne 0 ] || [ ! -s "$work/out.wav" ]; then
    echo "check_unload: the render host exited with $status"
    exit 1
fi
echo "check_unload: loaded, played and unloaded with no leak"
