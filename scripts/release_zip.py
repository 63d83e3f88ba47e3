#!/usr/bin/env python3
"""Packs a folder into a zip whose bytes depend only on the files' contents:

  release_zip.py FOLDER OUT.zip PREFIX

Entries in sorted order under PREFIX/, every date set to SOURCE_DATE_EPOCH
(default 1980-01-01, the earliest a zip can say), fixed permissions,
deflate level 9.
"""
import os
import pathlib
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, out, prefix = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    epoch = int(os.environ.get('SOURCE_DATE_EPOCH', '315532800'))
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    files = sorted(p for p in folder.rglob('*') if p.is_file())
    tmp = out + '.part'
    with zipfile.ZipFile(tmp, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for p in files:
            info = zipfile.ZipInfo(f'{prefix}/{p.relative_to(folder).as_posix()}', stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 0  # MS-DOS: no Unix owner or mode bits
            z.writestr(info, p.read_bytes(), compresslevel=9)
    os.replace(tmp, out)


if __name__ == '__main__':
    main()
