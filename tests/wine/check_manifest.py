#!/usr/bin/env python3
"""Checks the application manifest embedded in a Windows program.

    check_manifest.py WINDRES PROGRAM.exe

The program's resources are read back with windres (as a .res file), the
manifest (type RT_MANIFEST, id 1) is taken out and parsed as XML.  Windows
refuses to start a program whose manifest is not well-formed, so a broken
one fails here rather than on a user's machine.  It must ask for common
controls 6, per-monitor DPI awareness and name the supported Windows
versions.
"""
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

RT_MANIFEST = 24
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPAT = "urn:schemas-microsoft-com:compatibility.v1"
WS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
WS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def read_id(data, at):
    """A type or name field of a .res header: (value, next offset)."""
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def resources(data):
    at = 0
    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        kind, nxt = read_id(data, at + 8)
        name, _ = read_id(data, nxt)
        body = data[at + header:at + header + size]
        yield kind, name, body
        at = (at + header + size + 3) & ~3


def main():
    windres, program = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        res = Path(tmp) / "program.res"
        if subprocess.run([windres, "-i", program, "-O", "res", "-o", str(res)]).returncode != 0:
            return report(program, ["its resources cannot be read"])
        data = res.read_bytes()
    manifests = [(name, body) for kind, name, body in resources(data) if kind == RT_MANIFEST]
    problems = []
    if [name for name, _ in manifests] != [1]:
        problems.append(f"expected one manifest with id 1, found ids {[n for n, _ in manifests]}")
    if not manifests:
        return report(program, problems)
    try:
        root = ET.fromstring(manifests[0][1])
    except ET.ParseError as e:
        return report(program, [f"manifest is not well-formed XML: {e}"])

    def find(path):
        return root.findall(path, {"v1": ASM_V1, "v3": ASM_V3, "c": COMPAT, "w5": WS_2005, "w6": WS_2016})

    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        problems.append("root is not an assembly of manifestVersion 1.0")
    controls = [a for a in find("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    if len(controls) != 1 or controls[0].get("version") != "6.0.0.0" \
            or controls[0].get("publicKeyToken") != "6595b64144ccf1df":
        problems.append("no dependency on common controls 6.0.0.0")
    aware = [e.text.strip() for e in find("v3:application/v3:windowsSettings/w5:dpiAware")]
    if aware != ["true/pm"]:
        problems.append(f"dpiAware is {aware}, expected ['true/pm']")
    awareness = [e.text.strip() for e in find("v3:application/v3:windowsSettings/w6:dpiAwareness")]
    if len(awareness) != 1 or awareness[0].split(",")[0].strip() != "PerMonitorV2":
        problems.append(f"dpiAwareness is {awareness}, expected PerMonitorV2 first")
    supported = [e.get("Id") for e in find("c:compatibility/c:application/c:supportedOS")]
    if WINDOWS_10 not in supported:
        problems.append(f"supportedOS lacks Windows 10/11 {WINDOWS_10}: {supported}")
    return report(program, problems)


def report(program, problems):
    for p in problems:
        print(f"{program}: {p}")
    if not problems:
        print(f"{program}: manifest ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
