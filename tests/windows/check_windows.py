#!/usr/bin/env python3
"""Checks of the Windows bundle against the Linux build, run by ctest in the Windows build.

  imports  the DLL exports the VST3 entry points and imports no DLL beyond Windows' own
  info     the render host's --info of the Windows bundle (under wine) equals the Linux bundle's,
           with the demo library and with a library whose names begin with letters outside ASCII,
           which both list in one order
  render   the demo instrument rendered from the same notes by both gives the same bits
  bend     a passage of pitch-bend sweeps and held bends through the drive, chorus, delay and
           reverb, from a MIDI file, renders to the same bits in both builds
  unicode  the Windows render host takes a bundle, MIDI file, state and output in a folder whose
           name holds characters outside the ANSI code page, and renders there what it renders
           from plain paths
  state    a state saved by either build restores in the other and saves again byte for byte
  pathcase a state whose path names a library entry in other letter case (or with "/") is that
           entry in the Windows build: its program is reported, its path saved as the library
           spells it, and asking for its program again keeps the state's settings
  editor   the Windows bundle's editor, opened by the render host under wine on a virtual X display,
           shows the demo's player and agrees with the Linux build's snapshot; its volume knob,
           dragged by the system's pointer, turns the sound down as in the Linux build
  failurebox  a load that fails with the editor open puts up the plug-in's box saying so, on a
           virtual X display, with the environment's DISPLAY hidden from the Windows side as
           Windows has none (wine itself still draws through it)

Both bundles find the demo instrument in their default library beside the bundle, which this
script fills with the Linux build's demo generator. Each run starts without a stored library
folder: the Linux host gets a home folder of its own and the wine prefix's settings are removed.
"""
import argparse
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path

# Windows' own DLLs that the plug-in may import (lower case); the runtime is linked statically.
WINDOWS_DLLS = {
    "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "opengl32.dll",
    "comctl32.dll", "d2d1.dll", "dwrite.dll", "uuid.dll", "rpcrt4.dll", "crypt32.dll",
}
ENTRY_POINTS = {"GetPluginFactory", "InitDll", "ExitDll"}
# The virtual display's screen (with-display's) and wine's desktop on it.
DESKTOP_SIZE = "1280x1024"
# Starts an X server on a free display for one command (tests/support).
WITH_DISPLAY = Path(__file__).resolve().parents[1] / "support/with-display"
RATE = 48000
BLOCK = 256
# Long enough for a background load under wine to finish before the first note.
PREROLL = "3"
# Key switch C1 (sustained group), an arpeggio, key switch D1 (staccato), a chord.
NOTES = ["24:100:0.0:0.1", "48:96:0.2:0.5", "55:96:0.45:0.5", "64:96:0.7:0.5", "72:100:0.95:0.6",
         "26:100:1.6:0.1", "67:110:1.7:0.12", "71:110:1.85:0.12", "36:90:2.1:1.2", "60:90:2.1:1.2",
         "64:90:2.1:1.2", "67:90:2.1:1.2"]
PARAMETERS = ["--param-text", "Gain=-8", "--param-text", "Reverb Enable=On", "--param-text", "Reverb Mix=0.3",
              "--param-text", "Delay Enable=On"]


def windows_path(path):
    """A Linux path as the Windows side names it (wine's drive Z: is the Linux root)."""
    return "Z:" + str(path).replace("/", "\\")


class Builds:
    def __init__(self, args):
        linux = Path(args.linux_build)
        self.linux_bundle = linux / "processor/QRVWin_artefacts/Release/VST3/QRVWin.vst3"
        self.linux_render = linux / "tools/render/qrv-render_artefacts/Release/qrv-render"
        self.make_demo = linux / "tools/make-demo/qrv-make-demo"
        self.windows_bundle = Path(args.windows_bundle)
        self.windows_render = Path(args.windows_render)
        self.window_watch = Path(args.window_watch)
        self.wine = args.wine
        self.objdump = args.objdump
        self.work = Path(args.work)
        self.work.mkdir(parents=True, exist_ok=True)
        for needed in (self.linux_bundle, self.linux_render, self.make_demo, self.windows_bundle,
                       self.windows_render, self.window_watch):
            if not needed.exists():
                fail(f"{needed} is missing: build the Linux and Windows targets first (scripts/windows)")

    def library(self, bundle):
        return bundle.parent / (bundle.stem + ".instruments")

    def fill_libraries(self):
        for bundle in (self.linux_bundle, self.windows_bundle):
            library = self.library(bundle)
            if not (library / "Demo.wud").exists() or not (library / "Demo External.wud").exists():
                library.mkdir(parents=True, exist_ok=True)
                run([str(self.make_demo), str(library), "--external"])

    def accented_bundle(self, side):
        """A copy of the side's bundle in a folder of its own, beside a library of two instruments
        whose names begin with "D" and with "É": Demo External and a copy of the demo, named "Demo"."""
        built = self.linux_bundle if side == "linux" else self.windows_bundle
        folder = self.work / f"accented-{side}"
        bundle = folder / built.name
        # Made again on every run: the bundle of the run before may come from an older build.
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(built, bundle)
        library = self.library(bundle)
        library.mkdir()
        shutil.copyfile(self.library(built) / "Demo External.wud", library / "Demo External.wud")
        shutil.copyfile(self.library(built) / "Demo.wud", library / ACCENTED_NAME)
        shutil.copytree(self.library(built) / "Demo Samples", library / "Demo Samples")
        return bundle

    def linux(self, arguments, display=False, bundle=None):
        home = self.work / "linux-home"
        shutil.rmtree(home, ignore_errors=True)
        home.mkdir(parents=True)
        environment = dict(os.environ, HOME=str(home))
        command = [str(self.linux_render), str(bundle or self.linux_bundle)] + arguments
        return run([str(WITH_DISPLAY)] + command if display else command, env=environment)

    def windows(self, arguments, display=False, bundle=None):
        bundle = bundle or self.windows_bundle
        if display:
            return self.windows_desktop([windows_path(self.windows_render), str(bundle)] + arguments)
        return run([self.wine, str(self.windows_render), str(bundle)] + arguments, env=self.windows_environment())

    def windows_environment(self):
        prefix = Path(os.environ.get("QRV_WINEPREFIX", Path.home() / ".cache/qrv-wine"))
        for settings in prefix.glob("drive_c/users/*/AppData/Roaming/Orvel Sampler Player"):
            shutil.rmtree(settings, ignore_errors=True)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        # Wine turns the arguments into the Windows command line from the locale's character set.
        environment["LC_ALL"] = "C.UTF-8"
        return environment

    def windows_desktop(self, command):
        """Runs a Windows command line in a wine desktop of its own on a virtual X display."""
        environment = self.windows_environment()
        # A wine desktop shows its windows through the display of the process that opened it: a
        # desktop of this run's own keeps the editor off the displayless default desktop that the
        # other checks' runs leave in the same wine server (where no window would open). Its
        # explorer drops the program's exit status: callers judge by what the program wrote.
        desktop = f"/desktop=qrv-editor-{os.getpid()},{DESKTOP_SIZE}"
        return run([str(WITH_DISPLAY), "sh", "-c", 'QRV_WINE_DISPLAY="$DISPLAY" exec "$@"', "sh", self.wine,
                    "explorer", desktop] + command, env=environment)


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def run(command, env=None):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        fail(f"{' '.join(command)} exited with {result.returncode}:\n{result.stdout}\n{result.stderr}")
    return result.stdout


def check_imports(builds):
    module = builds.windows_bundle / "Contents/x86_64-win" / builds.windows_bundle.name
    dump = run([builds.objdump, "-p", str(module)])
    imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)}
    exports_table = dump.split("[Ordinal/Name Pointer] Table", 1)[-1]
    exports = set(re.findall(r"\[\s*\d+\]\s+(\w+)", exports_table))
    print("imports:", " ".join(sorted(imports)))
    print("exports:", " ".join(sorted(exports)))
    if not ENTRY_POINTS <= exports:
        fail(f"missing exports: {sorted(ENTRY_POINTS - exports)}")
    foreign = imports - WINDOWS_DLLS
    if foreign:
        fail(f"imports DLLs that Windows does not have: {sorted(foreign)}")


# The demo's copy in the library of accented_bundle: its first letter is no ASCII letter, and the
# C library's letter tests, which the framework's natural order asks, know it on Windows but not on
# Linux in the "C" locale that hosts leave in place.
ACCENTED_NAME = "Éclair.wud"
# That library's programs as every build lists them: "D" before "É".
ACCENTED_PROGRAMS = {"count": 2, "names": ["Demo External", "Demo"]}


def compare_info(linux, windows, library):
    if linux != windows:
        for key in sorted(set(linux) | set(windows)):
            if linux.get(key) != windows.get(key):
                print(f"{key}:\n  linux   {linux.get(key)}\n  windows {windows.get(key)}")
        fail(f"--info differs between the builds with {library}")


def check_info(builds):
    # The programs are the library's instruments: both libraries must hold the demo first.
    builds.fill_libraries()
    linux = json.loads(builds.linux(["--info"]))
    windows = json.loads(builds.windows(["--info"]))
    compare_info(linux, windows, "the demo library")
    print(f"--info equal: {len(linux.get('parameters', []))} parameters, {len(linux.get('outputs', []))} outputs")

    # A program number must name one instrument in both builds.
    linux = json.loads(builds.linux(["--info"], bundle=builds.accented_bundle("linux")))
    windows = json.loads(builds.windows(["--info"], bundle=builds.accented_bundle("windows")))
    compare_info(linux, windows, f"a library holding {ACCENTED_NAME!r}")
    if linux["programs"] != ACCENTED_PROGRAMS:
        fail(f"the library holding {ACCENTED_NAME!r} lists the programs {linux['programs']}, not {ACCENTED_PROGRAMS}")
    print(f"both builds list the library holding {ACCENTED_NAME!r} as {linux['programs']['names']}")


def read_float_wave(path):
    """Channels of a 32-bit float WAV file as lists of floats."""
    data = path.read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail(f"{path} is not a WAV file")
    position, channels, samples = 12, 0, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        payload = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels = struct.unpack_from("<HH", payload)
            bits = struct.unpack_from("<H", payload, 14)[0]
            if tag not in (3, 0xFFFE) or bits != 32:
                fail(f"{path}: expected 32-bit float samples, found format {tag} with {bits} bits")
        elif chunk == b"data":
            samples = struct.unpack(f"<{size // 4}f", payload[:size // 4 * 4])
        position += 8 + size + (size & 1)
    if samples is None or channels == 0:
        fail(f"{path} has no samples")
    return [samples[c::channels] for c in range(channels)]


def compare_exactly(name, linux_wave, windows_wave):
    """Fails unless the two renders hold the same samples; the largest difference otherwise."""
    linux, windows = read_float_wave(linux_wave), read_float_wave(windows_wave)
    if len(linux) != len(windows) or len(linux[0]) != len(windows[0]):
        fail(f"the {name} renders differ in shape")
    peak = max(abs(s) for channel in linux for s in channel)
    if peak < 0.01:
        fail(f"the Linux {name} render is nearly silent (peak {peak}): the demo instrument did not play")
    differing = [(frame, abs(a - b)) for left, right in zip(linux, windows)
                 for frame, (a, b) in enumerate(zip(left, right)) if a != b]
    if differing:
        first = min(frame for frame, _ in differing)
        largest = max(difference for _, difference in differing)
        fail(f"the Windows {name} render differs from the Linux one in {len(differing)} samples, from "
             f"{first / RATE:.3f} s on, by up to {largest:.3g}")
    print(f"the {name} renders are the same bits: peak {peak:.4f} over {len(linux[0])} frames")


def check_render(builds):
    builds.fill_libraries()
    arguments = ["--seconds", "3.5", "--rate", str(RATE), "--block", str(BLOCK), "--pairs", "1",
                 "--program", "1", "--preroll", PREROLL] + PARAMETERS
    for note in NOTES:
        arguments += ["--note", note]
    linux_wave, windows_wave = builds.work / "linux.wav", builds.work / "windows.wav"
    builds.linux(arguments + ["--out", str(linux_wave)])
    builds.windows(arguments + ["--out", str(windows_wave)])
    compare_exactly("demo", linux_wave, windows_wave)


def variable_length(number):
    """A number as a MIDI file's variable-length quantity: 7 bits a byte, most significant first."""
    groups = [number & 127]
    number >>= 7
    while number:
        groups.insert(0, (number & 127) | 128)
        number >>= 7
    return bytes(groups)


def write_midi(path, events):
    """A standard MIDI file of one track from (seconds, status, data 1, data 2) events, at 1000 ticks
    a second (1000 ticks a quarter note, a quarter note a second)."""
    track, tick = bytearray(b"\x00\xff\x51\x03" + (1000000).to_bytes(3, "big")), 0
    for seconds, *message in sorted(events, key=lambda event: event[0]):
        when = round(seconds * 1000)
        track += variable_length(when - tick) + bytes(message)
        tick = when
    track += b"\x00\xff\x2f\x00"
    path.write_bytes(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 1000) + b"MTrk" + struct.pack(">I", len(track)) + track)


def bend(seconds, value):
    return (seconds, 0xE0, value & 127, value >> 7)


def bend_sweep(start, end, first, last, step=0.005):
    count = round((end - start) / step)
    return [bend(start + i * step, round(first + (last - first) * i / count)) for i in range(count + 1)]


# Bend values at the default range of 2 semitones, with the cents the bend target reads the cents
# table at. 4546 holds -89 cents, the entry that glibc's powf rounded one unit away from mingw-w64's.
CENTRE, HELD_BENDS = 8192, [(4546, -89), (10240, 50), (2048, -150), (16383, 199)]


def bend_cents(value):
    """The cents entry a bend value reads at the default range: trunc(200 * (value / 8192 - 1))."""
    return math.trunc(200 * (value / CENTRE - 1))


assert all(bend_cents(value) == cents for value, cents in HELD_BENDS), "a held bend misses its cents entry"


def bend_passage():
    """Key switch C1, a held fifth and a high note under bend sweeps over the whole range, then held
    bends: -89 cents for three seconds (the phase error of a wrong entry grows with time), the others
    for a second each, -89 cents again to the end. No vibrato: the LFO runs freely from the plug-in's
    start, through a pre-roll as long as the host's clock says, so its phase differs from run to run."""
    events = [(0.0, 0x90, 24, 100), (0.1, 0x80, 24, 0), (0.2, 0x90, 60, 100), (0.2, 0x90, 67, 90),
              (0.3, 0x90, 79, 70)]
    events += bend_sweep(0.5, 1.5, CENTRE, 16383) + bend_sweep(1.5, 3.5, 16383, 0) + bend_sweep(3.5, 4.0, 0, CENTRE)
    second = 4.0
    for value, _ in HELD_BENDS:
        events.append(bend(second, value))
        second += 3.0 if value == HELD_BENDS[0][0] else 1.0
    events += [bend(second, HELD_BENDS[0][0])] + [(second + 1.0, 0x80, key, 0) for key in (60, 67, 79)]
    return events, second + 2.5


# The render's parameters and the effects that the bends pass through as well.
BEND_PARAMETERS = PARAMETERS + ["--param-text", "Distortion Enable=On", "--param-text", "Distortion Mix=0.3",
                                "--param-text", "Chorus Enable=On"]


def check_bend(builds):
    builds.fill_libraries()
    events, seconds = bend_passage()
    midi = builds.work / "bends.mid"
    write_midi(midi, events)
    arguments = ["--seconds", str(seconds), "--rate", str(RATE), "--block", str(BLOCK), "--pairs", "1",
                 "--program", "1", "--preroll", PREROLL, "--midi", str(midi)] + BEND_PARAMETERS
    linux_wave, windows_wave = builds.work / "linux-bends.wav", builds.work / "windows-bends.wav"
    builds.linux(arguments + ["--out", str(linux_wave)])
    builds.windows(arguments + ["--out", str(windows_wave)])
    compare_exactly("pitch-bend", linux_wave, windows_wave)


# A folder name with a character that the Western ANSI code page lacks (the CJK one), letters that
# it holds in other bytes than UTF-8 does, and blanks.
UNICODE_FOLDER = "Klänge ß é 音"


def check_unicode(builds):
    builds.fill_libraries()
    folder = builds.work / UNICODE_FOLDER
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    bundle = folder / builds.windows_bundle.name
    shutil.copytree(builds.windows_bundle, bundle)
    shutil.copytree(builds.library(builds.windows_bundle), builds.library(bundle))
    events, _ = bend_passage()
    midi = folder / "Passage 音.mid"
    write_midi(midi, [event for event in events if event[0] < 1.5])
    render = ["--seconds", "1.5", "--rate", str(RATE), "--block", str(BLOCK), "--pairs", "1", "--preroll", PREROLL]

    # The state names the instrument of the bundle's own library, inside the folder.
    state = folder / "Zustand ß.state"
    builds.windows(["--program", "1", "--seconds", "0.2", "--preroll", PREROLL, "--out", str(folder / "first é.wav"),
                    "--state-out", str(state)] + PARAMETERS, bundle=bundle)
    if not state.exists():
        fail(f"the Windows render host wrote no state into {folder}")
    saved = state_path(plugin_block(state.read_bytes()))
    print(f"the state saved from {UNICODE_FOLDER!r} names {saved}")
    if UNICODE_FOLDER not in saved.replace("\\", "/"):
        fail(f"the state saved by the bundle in {UNICODE_FOLDER!r} names {saved!r}, not its own library")

    # Restored, played and saved again there: the same state shows that the restore took it.
    output, again = folder / "Klang 音.wav", folder / "Zustand 音 wieder.state"
    builds.windows(render + ["--state-in", str(state), "--midi", str(midi), "--out", str(output),
                             "--state-out", str(again)], bundle=bundle)
    if not output.exists() or not again.exists():
        fail(f"the Windows render host wrote no render or state into {folder}")
    if plugin_block(again.read_bytes()) != plugin_block(state.read_bytes()):
        fail(f"the state restored from {UNICODE_FOLDER!r} did not save again as it was")
    # The same from plain paths: copies of the state and the MIDI file, the build's own bundle.
    plain_state, plain_midi, plain_output = (builds.work / name for name in ("plain.state", "plain.mid", "plain.wav"))
    shutil.copyfile(state, plain_state)
    shutil.copyfile(midi, plain_midi)
    builds.windows(render + ["--state-in", str(plain_state), "--midi", str(plain_midi), "--out", str(plain_output)])
    if read_float_wave(output) != read_float_wave(plain_output):
        fail(f"the render from {UNICODE_FOLDER!r} differs from the one from plain paths")
    peak = max(abs(s) for channel in read_float_wave(output) for s in channel)
    if peak < 0.01:
        fail(f"the render from {UNICODE_FOLDER!r} is nearly silent (peak {peak})")
    print(f"bundle, MIDI file, state and output in {UNICODE_FOLDER!r} work: the same render, peak {peak:.4f}")


# The framework's base-64 form of a memory block: "<byte count>." and 6 bits per character, taken
# from the block read as one little-endian number.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    count, _, characters = text.partition(".")
    value = 0
    for i, character in enumerate(characters):
        value |= JUCE_BASE64.index(character) << (6 * i)
    count = int(count)
    return (value & ((1 << (8 * count)) - 1)).to_bytes(count, "little")


def juce_base64_encode(data):
    value = int.from_bytes(data, "little")
    return f"{len(data)}." + "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6))


# The host's saved state: "VC2!", the byte count of the XML text, then the text and a zero,
# whose IComponent element holds the plug-in's own state block.
COMPONENT = re.compile(r"<IComponent>([^<]*)</IComponent>")


def host_xml(state):
    if state[:4] != b"VC2!":
        fail("the saved state is not the host's binary XML form")
    size = struct.unpack_from("<I", state, 4)[0]
    return state[8:8 + size].rstrip(b"\0").decode("utf-8")


def plugin_block(state):
    """The plug-in's own state block inside the host's saved state (the component state)."""
    match = COMPONENT.search(host_xml(state))
    if match is None:
        fail("the saved state holds no component state")
    return juce_base64_decode(match.group(1).strip())


def state_path(block):
    return block.split(b"\0", 1)[0].decode("utf-8")


def to_linux_path(path):
    # Wine's drive Z: is the Linux root.
    if not re.match(r"^[Zz]:\\", path):
        fail(f"the Windows build saved {path!r}, not a path on wine's drive Z:")
    return "/" + path[3:].replace("\\", "/")


def with_path(state, new_path):
    """The host's saved state with the plug-in block's path replaced."""
    block = plugin_block(state)
    new_block = new_path.encode("utf-8") + block[len(state_path(block).encode("utf-8")):]
    xml = COMPONENT.sub(lambda _: f"<IComponent>{juce_base64_encode(new_block)}</IComponent>", host_xml(state), 1)
    text = xml.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"


def save_state(builds, side, arguments, name):
    out = builds.work / name
    out.unlink(missing_ok=True)
    getattr(builds, side)(["--seconds", "0.2", "--preroll", PREROLL, "--out", str(builds.work / (name + ".wav")),
                           "--state-out", str(out)] + arguments)
    return out.read_bytes()


def check_state(builds):
    builds.fill_libraries()
    # Saved by Windows with another instrument than the first one and changed settings, so that
    # a restore that dropped anything would save something else.
    windows = save_state(builds, "windows", ["--program", "1"] + PARAMETERS, "windows.state")
    windows_path = state_path(plugin_block(windows))
    linux_path = to_linux_path(windows_path)
    print(f"Windows saved {windows_path}")
    if not windows_path.endswith("\\Demo.wud"):
        fail(f"the Windows state names {windows_path!r}, not the instrument of program 1")

    # Linux has no drive letters: the path is given in its Linux form, the rest as Windows saved it.
    for_linux = builds.work / "for-linux.state"
    for_linux.write_bytes(with_path(windows, linux_path))
    linux = save_state(builds, "linux", ["--state-in", str(for_linux)], "linux.state")
    if plugin_block(linux) != plugin_block(for_linux.read_bytes()):
        fail("the Linux build did not save again what it restored from the Windows state")

    # The Linux state as it is: wine resolves a Linux path on its drive Z:.
    again = save_state(builds, "windows", ["--state-in", str(builds.work / "linux.state")], "windows-again.state")
    if plugin_block(again) != plugin_block(windows):
        fail("the Windows build did not save again what it restored from the Linux state")
    print(f"the state crossed both ways unchanged ({len(plugin_block(windows))} bytes)")


# The note played after each restore, the saved gain that a second load of the instrument would
# drop (the render then 7 dB louder), and how far two renders of one state may differ in level.
CASE_NOTE = ["--note", "60:100:0:1", "--seconds", "1", "--pairs", "1"]
CASE_GAIN_DB = -7
CASE_DROPPED_DB = 3.0
CASE_TOLERANCE_DB = 0.5


def render_level(builds, bundle, arguments, name):
    """The RMS level of the note rendered by the Windows build after the arguments' restore and steps."""
    wave = builds.work / f"{name}.wav"
    wave.unlink(missing_ok=True)
    builds.windows(arguments + ["--preroll", PREROLL, "--out", str(wave)] + CASE_NOTE, bundle=bundle)
    return rms(read_float_wave(wave)[0])


def check_path_case(builds):
    builds.fill_libraries()
    bundle = builds.accented_bundle("windows")
    state = builds.work / "case.state"
    state.unlink(missing_ok=True)
    builds.windows(["--program", "1", "--seconds", "0.2", "--preroll", PREROLL, "--out", str(builds.work / "case.wav"),
                    "--param-text", f"Gain={CASE_GAIN_DB}", "--state-out", str(state)], bundle=bundle)
    saved = state.read_bytes()
    entry = state_path(plugin_block(saved))
    if not entry.endswith("\\" + ACCENTED_NAME):
        fail(f"the state of program 1 names {entry!r}, not {ACCENTED_NAME!r}")
    reference = render_level(builds, bundle, ["--state-in", str(state)], "case-reference")
    untouched = render_level(builds, bundle, ["--program", "1"], "case-untouched")
    print(f"{entry}: RMS {reference:.4f} with its state's gain, {untouched:.4f} without")
    if 20 * math.log10(untouched / reference) < CASE_DROPPED_DB:
        fail("the state's gain does not show in the render")

    folder, name = entry.rsplit("\\", 1)
    spellings = {
        "the file name in capitals": folder + "\\" + name.upper(),
        "the file name in small letters": folder + "\\" + name.lower(),
        "the whole path in capitals": entry.upper(),
        "the drive letter in small": entry[0].lower() + entry[1:],
        "forward slashes": entry.replace("\\", "/"),
    }
    problems = []
    for what, spelt in spellings.items():
        variant = builds.work / "case-variant.state"
        variant.write_bytes(with_path(saved, spelt))
        # Restored: the entry's program, and the entry's spelling saved.
        resaved = builds.work / "case-resaved.state"
        resaved.unlink(missing_ok=True)
        output = builds.windows(["--state-in", str(variant), "--preroll", PREROLL, "--steps", "wait:0",
                                 "--state-out", str(resaved)], bundle=bundle)
        reported = re.findall(r"^program: (-?\d+)$", output, re.MULTILINE)
        saved_path = state_path(plugin_block(resaved.read_bytes())) if resaved.exists() else None
        # Then the host asks for that program, as hosts do after a restore: nothing is loaded again.
        level = render_level(builds, bundle, ["--state-in", str(variant), "--steps", "program:1,wait:1"],
                             "case-asked")
        change = 20 * math.log10(level / reference)
        print(f"{what}: {spelt}: program {reported}, saved {saved_path}, level {change:+.2f} dB after program:1")
        if reported != ["1"]:
            problems.append(f"{what}: reported the programs {reported}, not 1")
        if saved_path != entry:
            problems.append(f"{what}: saved {saved_path!r}, not the library's {entry!r}")
        if abs(change) > CASE_TOLERANCE_DB:
            problems.append(f"{what}: asking for program 1 changed the level by {change:+.2f} dB")
    if problems:
        fail("a state naming a library entry in another spelling:\n  " + "\n  ".join(problems))
    print("every spelling of the entry was that entry: its program, its spelling, its settings kept")


def read_png(path):
    """An 8-bit RGB or RGBA PNG file as (width, height, rows of (r, g, b) tuples)."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG file")
    position, header, compressed = 8, None, b""
    while position + 8 <= len(data):
        size, kind = struct.unpack_from(">I4s", data, position)
        payload = data[position + 8:position + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", payload)
        elif kind == b"IDAT":
            compressed += payload
        position += 12 + size
    if header is None or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        fail(f"{path}: expected an 8-bit RGB or RGBA image without interlacing")
    width, height, channels = header[0], header[1], 3 if header[3] == 2 else 4
    raw, stride = zlib.decompress(compressed), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, corner = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                line[x] = (line[x] + nearest[2]) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


# The demo's player: its background image's size, and where the player shows what (the demo
# instrument's background, drawn by writers/DemoInstrument.cpp, under the default player layout).
PLAYER_SIZE = (593, 242)
UNCOVERED = [(3, 3), (300, 12), (590, 110), (20, 100), (560, 60), (5, 175)]
TITLE_PIXEL, TITLE_COLOUR = (25, 19), (210, 220, 232)
KNOB_CENTRES = [(95, 143), (497, 144)]  # attack and pan: the volume knob is turned below
WHITE_KEY = (14, 232)
BUTTON_FACE = (480, 90)
NAME_PANEL = (150, 60, 300, 100)  # left, top, right, bottom: the instrument's and group's names
# Pointer input: the volume knob dragged from 0 dB (five sixths of its travel) down by 150 of its
# 250 pixels, about -21.6 dB, while one note is rendered after it.
VOLUME_DRAG = "413,144,0,150"
VOLUME_DRAG_DB = -21.6
VOLUME_DRAG_TOLERANCE_DB = 3.0
EDITOR_NOTE = ["--note", "60:100:0:1", "--seconds", "1", "--pairs", "1"]
# Wine draws text with its own font rendering; the rest of the player is the same image.
COLOUR_TOLERANCE = 4
MEAN_DIFFERENCE_LIMIT = 2.0


def background_colour(y):
    """The demo background's vertical gradient at row y."""
    t = y / PLAYER_SIZE[1]
    return (int(44 - 26 * t), int(56 - 32 * t), int(76 - 42 * t))


def near(a, b, tolerance=COLOUR_TOLERANCE):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def brightness(colour):
    return max(colour) / 255


def check_player(name, image):
    width, height, rows = image
    if (width, height) != PLAYER_SIZE:
        fail(f"the {name} editor is {width} x {height}, not the player's {PLAYER_SIZE[0]} x {PLAYER_SIZE[1]}")
    pixel = lambda point: rows[point[1]][point[0]]
    problems = [f"background at {p}: {pixel(p)}, expected {background_colour(p[1])}"
                for p in UNCOVERED if not near(pixel(p), background_colour(p[1]))]
    if not near(pixel(TITLE_PIXEL), TITLE_COLOUR):
        problems.append(f"title at {TITLE_PIXEL}: {pixel(TITLE_PIXEL)}, expected {TITLE_COLOUR}")
    for centre in KNOB_CENTRES:
        background = background_colour(centre[1])
        if not all(c - b > 60 for c, b in zip(pixel(centre), background)):
            problems.append(f"no knob face at {centre}: {pixel(centre)}")
    if brightness(pixel(WHITE_KEY)) < 0.8:
        problems.append(f"no white key at {WHITE_KEY}: {pixel(WHITE_KEY)}")
    face = pixel(BUTTON_FACE)
    if face[0] <= 2 * face[1]:
        problems.append(f"the button at {BUTTON_FACE} is not red: {face}")
    left, top, right, bottom = NAME_PANEL
    if max(brightness(rows[y][x]) for y in range(top, bottom) for x in range(left, right)) < 0.6:
        problems.append(f"no names drawn in the panel {NAME_PANEL}")
    if problems:
        fail(f"the {name} editor does not show the demo's player:\n  " + "\n  ".join(problems))


def rms(channel):
    return math.sqrt(sum(s * s for s in channel) / len(channel))


def editor_run(builds, side):
    """The side's editor snapshot, taken after the volume knob's drag, and the RMS level of the note
    rendered after it."""
    png, wave = builds.work / f"{side}-editor.png", builds.work / f"{side}-editor.wav"
    png.unlink(missing_ok=True)
    wave.unlink(missing_ok=True)
    output = getattr(builds, side)(["--editor-png", str(png), "--preroll", PREROLL, "--editor-drag", VOLUME_DRAG,
                                    "--out", str(wave)] + EDITOR_NOTE, display=True)
    if not png.exists() or not wave.exists():
        fail(f"the {side} render host wrote no editor snapshot or render:\n{output}")
    return read_png(png), rms(read_float_wave(wave)[0])


def check_editor(builds):
    builds.fill_libraries()
    started = time.monotonic()
    windows, windows_level = editor_run(builds, "windows")
    seconds = time.monotonic() - started
    check_player("Windows", windows)
    linux, linux_level = editor_run(builds, "linux")
    check_player("Linux", linux)

    pixels = [(a, b) for row_a, row_b in zip(linux[2], windows[2]) for a, b in zip(row_a, row_b)]
    mean = sum(abs(x - y) for a, b in pixels for x, y in zip(a, b)) / (3 * len(pixels))
    differing = sum(1 for a, b in pixels if a != b)
    print(f"the Windows editor shows the player ({seconds:.1f} s under wine); against the Linux snapshot: "
          f"mean difference {mean:.3f} of 255, {differing} of {len(pixels)} pixels differ")
    if mean > MEAN_DIFFERENCE_LIMIT:
        fail(f"the Windows and Linux editor snapshots differ by {mean:.3f} on average")

    untouched = builds.work / "untouched.wav"
    builds.linux(["--preroll", PREROLL, "--out", str(untouched)] + EDITOR_NOTE)
    reference = rms(read_float_wave(untouched)[0])
    if reference < 0.01:
        fail(f"the untouched note is nearly silent (RMS {reference})")
    changes = {side: 20 * math.log10(max(level, 1e-9) / reference)
               for side, level in (("Windows", windows_level), ("Linux", linux_level))}
    print("the volume knob's drag changed the level by " +
          ", ".join(f"{change:.1f} dB ({side})" for side, change in changes.items()))
    for side, change in changes.items():
        if abs(change - VOLUME_DRAG_DB) > VOLUME_DRAG_TOLERANCE_DB:
            fail(f"the {side} editor's volume knob, dragged by the pointer, changed the level by {change:.1f} dB, "
                 f"not about {VOLUME_DRAG_DB} dB")


# The box that says a load failed: the plug-in's name as its title, and its message.
FAILURE_TITLE, FAILURE_TEXT = "Corvala", "Unable to load this instrument"
# How long the watcher waits for the box, and the host keeps running with the editor open after
# asking for the broken instrument (the box comes as soon as the load has failed).
FAILURE_WATCH_SECONDS, FAILURE_HOST_SECONDS = 60, 20


def check_failure_box(builds):
    builds.fill_libraries()
    folder = builds.work / "failure-box"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    bundle = folder / builds.windows_bundle.name
    shutil.copytree(builds.windows_bundle, bundle)
    # The demo first (the library sorts by path), then a copy of it cut in half: listed under the
    # demo's name, read to its end only by a load, which then fails.
    library = builds.library(bundle)
    library.mkdir()
    demo = (builds.library(builds.windows_bundle) / "Demo.wud").read_bytes()
    (library / "1 Demo.wud").write_bytes(demo)
    (library / "2 Demo cut.wud").write_bytes(demo[:len(demo) // 2])
    programs = json.loads(builds.windows(["--info"], bundle=bundle))["programs"]
    if programs["count"] != 2:
        fail(f"the library beside the bundle copy gave the programs {programs}")

    # The Windows side's environment loses DISPLAY in the command interpreter that starts the
    # host; wine's X driver keeps drawing through the one it was started with. The watcher starts
    # first, in the same desktop, and writes what it found.
    report, environment = folder / "box.txt", folder / "environment.txt"
    script = folder / "failure-box.cmd"
    script.write_text("\r\n".join([
        "@echo off",
        f'start "" /b {windows_path(builds.window_watch)} {FAILURE_TITLE} "{FAILURE_TEXT}" '
        f"{FAILURE_WATCH_SECONDS} {windows_path(report)}",
        "set DISPLAY=",
        f"set > {windows_path(environment)}",
        f"{windows_path(builds.windows_render)} {windows_path(bundle)} --preroll {PREROLL} "
        f"--steps editor:open,program:1,wait:{FAILURE_HOST_SECONDS}",
        ""]))
    output = builds.windows_desktop(["cmd", "/c", windows_path(script)])
    seen = environment.read_text(errors="replace") if environment.exists() else ""
    if not seen or re.search(r"^DISPLAY=", seen, re.MULTILINE):
        fail(f"the host's Windows environment was not written without DISPLAY:\n{seen}")
    found = report.read_text(encoding="utf-8") if report.exists() else ""
    print(found)
    if not found.startswith("found:"):
        fail(f"no box said that the load failed:\n{found}\n{output}")
    print("a failed load with the editor open put up its box, with no DISPLAY on the Windows side")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check", choices=["imports", "info", "render", "bend", "unicode", "state", "pathcase",
                                          "editor", "failurebox"])
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-bundle", required=True)
    parser.add_argument("--windows-render", required=True)
    parser.add_argument("--window-watch", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    builds = Builds(args)
    checks = {"imports": check_imports, "info": check_info, "render": check_render, "bend": check_bend,
              "unicode": check_unicode, "state": check_state, "pathcase": check_path_case, "editor": check_editor,
              "failurebox": check_failure_box}
    checks[args.check](builds)


if __name__ == "__main__":
    main()
