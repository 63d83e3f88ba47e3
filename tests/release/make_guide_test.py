#!/usr/bin/env python3
"""The guide's HTML maker on small guides: what it makes of a good one, and
which faults make it refuse.

  make_guide_test.py PANDOC MAKE_GUIDE.py
"""
import pathlib
import subprocess
import sys
import tempfile

GOOD = '''# Guide

Contents:

1. First steps
2. Odd *title*: here

## 1. First steps

![A picture](guide/a.png)

<a id="updating"></a>

### Updating

See [the odd one](#2-odd-title-here).

## 2. Odd *title*: here

Text with `code` and a table:

| a | b |
|---|---|
| 1 | 2 |
'''

# (name, guide text, pictures, expected part of the refusal)
REFUSED = [
    ('missing picture', GOOD.replace('guide/a.png', 'guide/b.png'), ['a.png'], 'picture guide/b.png'),
    ('picture outside guide/', GOOD.replace('guide/a.png', '../a.png'), ['a.png'], 'picture ../a.png'),
    ('link to no section', GOOD.replace('#2-odd-title-here', '#3-gone'), ['a.png'], 'link to #3-gone'),
    ('no updating section', GOOD.replace('<a id="updating"></a>', '').replace('### Updating', '### Newer versions'),
     ['a.png'], 'no section named updating'),
]


def run(pandoc, tool, text, pictures):
    tmp = pathlib.Path(tempfile.mkdtemp())
    (tmp / 'src' / 'guide').mkdir(parents=True)
    (tmp / 'src' / 'g.md').write_text(text, encoding='utf-8')
    for p in pictures:
        (tmp / 'src' / 'guide' / p).write_bytes(b'\x89PNG fake ' + p.encode())
    r = subprocess.run([sys.executable, tool, pandoc, str(tmp / 'src' / 'g.md'), str(tmp / 'out')],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return r, tmp / 'out'


def main():
    pandoc, tool = sys.argv[1], sys.argv[2]
    failures = []

    r, out = run(pandoc, tool, GOOD, ['a.png', 'unused.png'])
    if r.returncode != 0:
        failures.append(f'good guide refused: {r.stderr.strip()}')
    else:
        page = (out / 'user-guide.html').read_bytes()
        text = page.decode('utf-8')
        for want in ('<!DOCTYPE html>', '<title>Guide</title>', '<h2 id="1-first-steps">',
                     '<h2 id="2-odd-title-here">', '<a id="updating"></a>', '<img src="guide/a.png"',
                     '<li><a href="#1-first-steps">First steps</a></li>', '<table>', '<code>code</code>'):
            if want not in text:
                failures.append(f'good guide: no {want!r}')
        if b'\r\n' not in page or b'\n' in page.replace(b'\r\n', b''):
            failures.append('the page has not Windows line ends throughout')
        for p in ('a.png', 'unused.png'):
            if (out / 'guide' / p).read_bytes() != b'\x89PNG fake ' + p.encode():
                failures.append(f'picture {p} not copied')
        lead = (out / 'guide' / 'updating.html').read_text(encoding='utf-8')
        if 'url=../user-guide.html#updating' not in lead or 'href="../user-guide.html#updating"' not in lead:
            failures.append('guide/updating.html does not lead to the section on updating')
        # The same guide made again: the same bytes.
        r2, out2 = run(pandoc, tool, GOOD, ['a.png', 'unused.png'])
        if (out2 / 'user-guide.html').read_bytes() != page:
            failures.append('two makes of one guide differ')

    for name, text, pictures, reason in REFUSED:
        r, out = run(pandoc, tool, text, pictures)
        if r.returncode == 0:
            failures.append(f'{name}: accepted')
        elif reason not in r.stderr:
            failures.append(f'{name}: refused for another reason: {r.stderr.strip()}')
        elif (out / 'user-guide.html').exists():
            failures.append(f'{name}: refused, but a page was written')

    for f in failures:
        print('FAIL:', f)
    if failures:
        sys.exit(1)
    print('PASS make_guide')


if __name__ == '__main__':
    main()
