#!/usr/bin/env python3
"""Makes the user's guide of the ZIP from the README's user part.

Usage: make-guide.py README.md VERSION OUT.txt

The user part is what stands between the lines <!-- user-guide --> and
<!-- /user-guide --> (there may be several such parts), less the blocks between <!-- readme-only --> and
<!-- /readme-only -->, which point into the repository. Pictures are left
out, tables become indented lists and the inline marks of Markdown go. A
link that is left fails the build, since a text file cannot follow it.
The guide is written in UTF-8 with a byte-order mark (Notepad then shows
the Japanese names of the dialog on a Windows of any language) and CRLF.
"""
import re
import sys
import textwrap

BEGIN, END = '<!-- user-guide -->', '<!-- /user-guide -->'
SKIP_BEGIN, SKIP_END = '<!-- readme-only -->', '<!-- /readme-only -->'
WIDTH = 78


def user_part(lines):
    kept, inside, skipping = [], False, False
    for line in lines:
        mark = line.strip()
        if mark == BEGIN and not inside:
            inside = True
        elif mark == END and inside and not skipping:
            inside = False
            kept.append('')
        elif not inside:
            continue
        elif mark == SKIP_BEGIN and not skipping:
            skipping = True
        elif mark == SKIP_END and skipping:
            skipping = False
        elif mark in (BEGIN, END, SKIP_BEGIN, SKIP_END):
            sys.exit('make-guide: %s out of place' % mark)
        elif not skipping:
            kept.append(line)
    if inside or not kept:
        sys.exit('make-guide: the README needs its user part between %s and %s' % (BEGIN, END))
    return kept


def plain(text):
    """Text without Markdown's inline marks; code spans are kept as they are."""
    pieces = re.split(r'(`[^`]*`)', text.replace('**', ''))
    out = []
    for piece in pieces:
        if piece.startswith('`') and piece.endswith('`') and len(piece) >= 2:
            out.append(piece[1:-1])
            continue
        if re.search(r'\]\(|<a |<img ', piece):
            sys.exit('make-guide: a link in the user part, which a text file cannot follow: '
                     + text.strip())
        piece = re.sub(r'(?<![\w*])\*([^*\s][^*]*?)\*(?![\w*])', r'\1', piece)
        out.append(piece)
    return ''.join(out)


def cells(row):
    return [c.strip() for c in row.strip().strip('|').split('|')]


def table(rows):
    """A Markdown table as a list: the first column, the others indented below."""
    header = cells(rows[0])
    out = []
    for row in rows[2:]:
        values = cells(row)
        term = plain(values[0])
        extra = ['%s: %s' % (header[i], plain(values[i]))
                 for i in range(2, len(values)) if values[i]]
        if extra:
            term += ' (' + '; '.join(extra) + ')'
        out.append('  ' + term)
        out.extend(textwrap.wrap(plain(values[1]), WIDTH, initial_indent='      ',
                                 subsequent_indent='      ', break_on_hyphens=False))
    return out


def render(lines, version):
    title = 'Velmora %s: the user\'s guide' % version
    out = [title, '=' * len(title), '',
           'This guide in Japanese: readme.ja.txt (日本語の説明は readme.ja.txt にあります).', '']
    i = 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if stripped.startswith('![') or stripped.startswith('<img'):
            i += 1
            continue
        if stripped.startswith('|'):
            rows = []
            while i < len(lines) and lines[i].strip().startswith('|'):
                rows.append(lines[i])
                i += 1
            out.extend(table(rows))
            continue
        heading = re.match(r'(#+) (.*)', line)
        if heading:
            text = plain(heading.group(2))
            level = len(heading.group(1))
            out.append(text)
            if level <= 3:
                out.append(('=' if level == 2 else '-') * len(text))
        else:
            out.append(plain(line).rstrip())
        i += 1
    text = '\n'.join(out)
    text = re.sub(r'\n{3,}', '\n\n', text).strip('\n') + '\n'
    return text


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: make-guide.py README.md VERSION OUT.txt')
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    text = render(user_part(lines), sys.argv[2])
    with open(sys.argv[3], 'w', encoding='utf-8-sig', newline='\r\n') as f:
        f.write(text)


main()
