#!/usr/bin/env python3
"""Makes the user guide that ships: HTML from the Markdown, with its pictures.

  make_guide.py PANDOC GUIDE.md OUT_DIR

writes

  OUT_DIR/user-guide.html        the guide, one page, opened in the browser
  OUT_DIR/guide/*.png            every picture of the guide's folder guide/
  OUT_DIR/guide/updating.html    a page that leads to the guide's section on
                                 updating (a link to a file cannot carry a
                                 #section through the shell)

PANDOC is the document converter (Debian package pandoc); it reads the
guide as GitHub's Markdown does (tables, an HTML anchor).  Headings get ids
in the usual form ("## 2. Your plants" is #2-your-plants), so that the
guide's own links to its sections work; an anchor <a id="..."></a> in the
text gives a section a name that does not change with its number.  The guide
is refused when a picture it shows is missing or a link to one of its
sections leads nowhere.  The output depends on the guide alone.
"""
import html
import pathlib
import re
import shutil
import subprocess
import sys

UPDATING = 'updating'

STYLE = """
body { font-family: "Segoe UI", Tahoma, Arial, sans-serif; font-size: 11pt; line-height: 1.45;
       max-width: 50em; margin: 1.5em auto; padding: 0 1em; color: #1e2a1e; background: #fff; }
h1, h2, h3 { color: #2d5a27; line-height: 1.2; }
h2 { border-bottom: 1px solid #c8d8c4; padding-bottom: 0.2em; margin-top: 2em; }
img { max-width: 100%; height: auto; border: 1px solid #d0d0d0; }
code { font-family: Consolas, "Courier New", monospace; background: #f2f5f1; padding: 0 0.2em; }
pre code { display: block; padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #c8d8c4; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eef4ec; }
""".strip()


def slug(text):
    """The id of a heading: lower case, punctuation dropped, blanks as dashes."""
    text = html.unescape(re.sub(r'<[^>]+>', '', text)).strip().lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def page(title, body, head=''):
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n' + head +
            f'<meta name="viewport" content="width=device-width, initial-scale=1">\n<title>{html.escape(title)}</title>\n'
            f'<style>\n{STYLE}\n</style>\n</head>\n<body>\n{body}</body>\n</html>\n')


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    pandoc, source, out = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    text = source.read_text(encoding='utf-8')
    # The headings' ids are made below, in one form for the whole page.
    body = subprocess.run([pandoc, '-f', 'gfm-gfm_auto_identifiers', '-t', 'html5', '--wrap=preserve'],
                          input=text.encode('utf-8'), stdout=subprocess.PIPE, check=True).stdout.decode('utf-8')

    ids = set(re.findall(r'<a id="([^"]+)"', body))
    seen = {}

    def add_id(m):
        level, inner = m.group(1), m.group(2)
        base = slug(inner)
        n = seen.get(base, 0)
        seen[base] = n + 1
        ident = base if n == 0 else f'{base}-{n}'
        ids.add(ident)
        return f'<h{level} id="{ident}">{inner}</h{level}>'

    body = re.sub(r'<h([1-6])>(.*?)</h\1>', add_id, body)

    # The contents list ("Contents:" and a numbered list of the section
    # titles) links to the sections.
    sections = {re.sub(r'^\d+\.\s*', '', html.unescape(re.sub(r'<[^>]+>', '', inner))).strip(): ident
                for ident, inner in re.findall(r'<h2 id="([^"]+)">(.*?)</h2>', body)}

    def link_contents(m):
        def item(li):
            title = html.unescape(re.sub(r'<[^>]+>', '', li.group(1))).strip()
            ident = sections.get(title)
            return f'<li><a href="#{ident}">{li.group(1)}</a></li>' if ident else li.group(0)
        return m.group(1) + re.sub(r'<li>(.*?)</li>', item, m.group(2))

    body = re.sub(r'(<p>Contents:</p>\s*)(<ol[^>]*>.*?</ol>)', link_contents, body, count=1, flags=re.S)
    problems = []
    for target in re.findall(r'href="#([^"]*)"', body):
        if target not in ids:
            problems.append(f'link to #{target}, which no section has')
    if UPDATING not in ids:
        problems.append(f'no section named {UPDATING} (<a id="{UPDATING}"></a>)')
    pictures = source.parent / 'guide'
    for pic in re.findall(r'<img src="([^"]+)"', body):
        if not pic.startswith('guide/') or '/' in pic[6:] or not (pictures / pic[6:]).is_file():
            problems.append(f'picture {pic} is not in {pictures}')
    if problems:
        sys.exit(f'{source}: ' + '; '.join(problems))

    title = re.search(r'<h1[^>]*>(.*?)</h1>', body)
    title = html.unescape(re.sub(r'<[^>]+>', '', title.group(1))) if title else 'User guide'
    (out / 'guide').mkdir(parents=True, exist_ok=True)
    (out / 'user-guide.html').write_text(page(title, body), encoding='utf-8', newline='\r\n')
    for pic in sorted(pictures.glob('*.png')):
        shutil.copyfile(pic, out / 'guide' / pic.name)
    target = f'../user-guide.html#{UPDATING}'
    lead = f'<p><a href="{target}">Updating Verdalux</a> (in the user guide)</p>\n'
    (out / 'guide' / 'updating.html').write_text(
        page(f'{title}: updating', lead, f'<meta http-equiv="refresh" content="0; url={target}">\n'),
        encoding='utf-8', newline='\r\n')


if __name__ == '__main__':
    main()
