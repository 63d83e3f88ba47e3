#!/usr/bin/env python3
"""Prints the target path and the arguments of a Windows shortcut (.lnk),
one per line, as the shell would run them.

  lnk_info.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, IS_UNICODE = (
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x80)


def main():
    data = open(sys.argv[1], 'rb').read()
    if len(data) < 76 or struct.unpack_from('<I', data, 0)[0] != 0x4C:
        sys.exit('not a shortcut')
    flags = struct.unpack_from('<I', data, 0x14)[0]
    pos = 76
    if flags & HAS_ID_LIST:
        pos += 2 + struct.unpack_from('<H', data, pos)[0]
    target = ''
    if flags & HAS_LINK_INFO:
        size, header = struct.unpack_from('<II', data, pos)
        info_flags, _, base_off = struct.unpack_from('<III', data, pos + 8)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            end = data.index(b'\0', pos + base_off)
            target = data[pos + base_off:end].decode('cp1252')
        pos += size
    strings = []
    for bit in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS):
        if flags & bit:
            n = struct.unpack_from('<H', data, pos)[0]
            pos += 2
            if flags & IS_UNICODE:
                s = data[pos:pos + 2 * n].decode('utf-16-le')
                pos += 2 * n
            else:
                s = data[pos:pos + n].decode('cp1252')
                pos += n
            strings.append((bit, s))
    args = dict(strings).get(HAS_ARGUMENTS, '')
    print(target)
    print(args)


if __name__ == '__main__':
    main()
