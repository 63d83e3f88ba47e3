#!/usr/bin/env python3
"""Checks the version resources of the files that ship.

  check_version_info.py WINDRES VERSION FILE[:icon] ...

Every FILE must carry one version resource whose file and product version
are VERSION (as 1.3.0.0 in the fixed part and as the text VERSION), with a
description, the company, the copyright, the product name and, for the
programs and the library, its own file name as the original name.  FILE:icon
must also carry an application icon (an icon group).  The resources are read
back with windres, as a resource compiler sees them.
"""
import pathlib
import re
import subprocess
import sys

NEEDED = ('CompanyName', 'FileDescription', 'FileVersion', 'LegalCopyright', 'ProductName', 'ProductVersion')


def check(windres, version, target):
    path, _, want = target.partition(':')
    name = pathlib.Path(path).name
    rc = subprocess.run([windres, '--input-format=coff', '--output-format=rc', '-i', path],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors='replace')
    if rc.returncode != 0:
        return [f'{name}: windres cannot read its resources: {rc.stderr.strip()}']
    text = rc.stdout
    problems = []
    blocks = re.findall(r'^\S+ VERSIONINFO\n(.*?)^END$', text, re.S | re.M)
    if len(blocks) != 1:
        return [f'{name}: {len(blocks)} version resources']
    block = blocks[0]
    quad = ','.join((version.split('.') + ['0', '0', '0'])[:4])
    for fixed in ('FILEVERSION', 'PRODUCTVERSION'):
        m = re.search(rf'^\s*{fixed}\s+([\d, ]+)$', block, re.M)
        if not m or m.group(1).replace(' ', '') != quad:
            problems.append(f'{name}: {fixed} is {m.group(1) if m else "missing"}, not {quad}')
    values = dict(re.findall(r'VALUE "(\w+)", "((?:[^"]|"")*)"', block))
    for key in NEEDED:
        if not values.get(key, '').strip():
            problems.append(f'{name}: no {key}')
    for key in ('FileVersion', 'ProductVersion'):
        if key in values and values[key] != version:
            problems.append(f'{name}: {key} "{values[key]}", not "{version}"')
    if name.lower().endswith(('.exe', '.dll')) and 'setup' not in name.lower():
        if values.get('OriginalFilename', '').lower() != name.lower():
            problems.append(f'{name}: OriginalFilename "{values.get("OriginalFilename", "")}"')
    if 'Copyright' not in values.get('LegalCopyright', ''):
        problems.append(f'{name}: LegalCopyright "{values.get("LegalCopyright", "")}" names no copyright')
    if want == 'icon' and not re.search(r'^\S+ 14 /\* RT_GROUP_ICON \*/', text, re.M):
        problems.append(f'{name}: no application icon')
    return problems


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    windres, version = sys.argv[1], sys.argv[2]
    problems = [p for target in sys.argv[3:] for p in check(windres, version, target)]
    for p in problems:
        print('FAIL:', p)
    if problems:
        sys.exit(1)
    print(f'PASS: version resources of {len(sys.argv) - 3} files')


if __name__ == '__main__':
    main()
