#!/usr/bin/env python3
"""Checks of the Windows bundle against the Linux build, run by ctest in the Windows build.

  imports  the DLL exports the VST3 entry points and imports no DLL beyond Windows' own
  info     the render host's --info of the Windows bundle (under wine) equals the Linux bundle's
  render   the demo instrument rendered from the same notes by both matches within 1e-4 peak
  state    a state saved by either build restores in the other and saves again byte for byte

Both bundles find the demo instrument in their default library beside the bundle, which this
script fills with the Linux build's demo generator. Each run starts without a stored library
folder: the Linux host gets a home folder of its own and the wine prefix's settings are removed.
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

# Windows' own DLLs that the plug-in may import (lower case); the runtime is linked statically.
WINDOWS_DLLS = {
    "advapi32.dll", "comdlg32.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "version.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "opengl32.dll",
    "comctl32.dll", "d2d1.dll", "dwrite.dll", "uuid.dll", "rpcrt4.dll", "crypt32.dll",
}
ENTRY_POINTS = {"GetPluginFactory", "InitDll", "ExitDll"}
PEAK_TOLERANCE = 1e-4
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


class Builds:
    def __init__(self, args):
        linux = Path(args.linux_build)
        self.linux_bundle = linux / "processor/QRVWin_artefacts/Release/VST3/QRVWin.vst3"
        self.linux_render = linux / "tools/render/qrv-render_artefacts/Release/qrv-render"
        self.make_demo = linux / "tools/make-demo/qrv-make-demo"
        self.windows_bundle = Path(args.windows_bundle)
        self.windows_render = Path(args.windows_render)
        self.wine = args.wine
        self.objdump = args.objdump
        self.work = Path(args.work)
        self.work.mkdir(parents=True, exist_ok=True)
        for needed in (self.linux_bundle, self.linux_render, self.make_demo, self.windows_bundle,
                       self.windows_render):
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

    def linux(self, arguments):
        home = self.work / "linux-home"
        shutil.rmtree(home, ignore_errors=True)
        home.mkdir(parents=True)
        environment = dict(os.environ, HOME=str(home))
        return run([str(self.linux_render), str(self.linux_bundle)] + arguments, env=environment)

    def windows(self, arguments):
        prefix = Path(os.environ.get("QRV_WINEPREFIX", Path.home() / ".cache/qrv-wine"))
        for settings in prefix.glob("drive_c/users/*/AppData/Roaming/Orvel Sampler Player"):
            shutil.rmtree(settings, ignore_errors=True)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        return run([self.wine, str(self.windows_render), str(self.windows_bundle)] + arguments, env=environment)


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


def check_info(builds):
    # The programs are the library's instruments: both libraries must hold the demo first.
    builds.fill_libraries()
    linux = json.loads(builds.linux(["--info"]))
    windows = json.loads(builds.windows(["--info"]))
    if linux != windows:
        for key in sorted(set(linux) | set(windows)):
            if linux.get(key) != windows.get(key):
                print(f"{key}:\n  linux   {linux.get(key)}\n  windows {windows.get(key)}")
        fail("--info differs between the builds")
    print(f"--info equal: {len(linux.get('parameters', []))} parameters, {len(linux.get('outputs', []))} outputs")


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


def check_render(builds):
    builds.fill_libraries()
    arguments = ["--seconds", "3.5", "--rate", str(RATE), "--block", str(BLOCK), "--pairs", "1",
                 "--program", "1", "--preroll", PREROLL] + PARAMETERS
    for note in NOTES:
        arguments += ["--note", note]
    linux_wave, windows_wave = builds.work / "linux.wav", builds.work / "windows.wav"
    builds.linux(arguments + ["--out", str(linux_wave)])
    builds.windows(arguments + ["--out", str(windows_wave)])
    linux, windows = read_float_wave(linux_wave), read_float_wave(windows_wave)
    if len(linux) != len(windows) or len(linux[0]) != len(windows[0]):
        fail("the renders differ in shape")
    peak = max(abs(s) for channel in linux for s in channel)
    if peak < 0.01:
        fail(f"the Linux render is nearly silent (peak {peak}): the demo instrument did not play")
    difference = max(abs(a - b) for left, right in zip(linux, windows) for a, b in zip(left, right))
    print(f"peak {peak:.4f}, largest difference {difference:.3g} over {len(linux[0])} frames")
    if difference > PEAK_TOLERANCE:
        fail(f"the Windows render differs from the Linux render by {difference:.3g}")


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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check", choices=["imports", "info", "render", "state"])
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-bundle", required=True)
    parser.add_argument("--windows-render", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    builds = Builds(args)
    {"imports": check_imports, "info": check_info, "render": check_render, "state": check_state}[args.check](builds)


if __name__ == "__main__":
    main()
