#!/usr/bin/env python3
"""Checks that every link and picture of the README and of docs/ leads
somewhere: a file of the repository, or a heading of the page it names.
Usage: check-doc-links.py SOURCE_DIR"""
import glob
import os
import re
import sys

root = sys.argv[1]
pages = [os.path.join(root, 'README.md')] + sorted(glob.glob(os.path.join(root, 'docs', '*.md')))


def anchors(path):
    """The anchors GitHub makes of a page's headings."""
    out = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'#+ (.*)', line)
            if m:
                slug = re.sub(r'[^\w\- ]', '', m.group(1).strip().lower()).replace(' ', '-')
                out.add(slug)
    return out


bad = []
for page in pages:
    with open(page, encoding='utf-8') as f:
        text = f.read()
    targets = re.findall(r'\]\(([^)\s]+)\)', text) + re.findall(r'<img src="([^"]+)"', text)
    for target in targets:
        if re.match(r'[a-z]+:', target):
            continue
        path, _, anchor = target.partition('#')
        dest = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(dest):
            bad.append('%s: %s leads to no file' % (os.path.relpath(page, root), target))
        elif anchor and anchor not in anchors(dest):
            bad.append('%s: %s leads to no heading' % (os.path.relpath(page, root), target))
for line in bad:
    print(line)
print('%d pages, %s' % (len(pages), 'links that lead nowhere' if bad else 'every link leads somewhere'))
sys.exit(1 if bad else 0)
