#!/usr/bin/env python3
"""Draws the program's icon, a landscape in a picture frame, and its paused
variant (the landscape greyed, with a pause badge), as .ico files of the
sizes Windows asks for from 100% to 250% scale and for Explorer's views.

Usage: make-icon.py ICON.ico PAUSED.ico [PREVIEW.png]

Each size is drawn on its own pixel grid, so that 16x16 stays sharp rather
than a blurred reduction of the large one. The sizes up to 64 are stored as
32-bit bitmaps with their AND mask, which every Windows from XP on reads;
256 is stored as PNG, as Vista and later expect and XP passes over.
"""
import io
import struct
import sys

from PIL import Image, ImageDraw

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)

FRAME = (92, 58, 30, 255)
FRAME_LIGHT = (214, 168, 84, 255)
SKY_TOP = (74, 150, 230, 255)
SKY_LOW = (170, 214, 250, 255)
SUN = (255, 206, 40, 255)
HILL_FAR = (96, 170, 80, 255)
HILL_NEAR = (40, 120, 50, 255)
BADGE = (50, 50, 56, 255)
BADGE_BARS = (255, 255, 255, 255)


def landscape(size):
    """The framed landscape at `size` pixels; drawn four times larger and
    reduced above 24 pixels, where smooth edges read better than hard ones."""
    scale = 1 if size <= 24 else 4
    s = size * scale
    im = Image.new('RGBA', (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    # A landscape frame: wider than tall, centred.
    top = round(s * 0.125)
    bottom = s - top - 1
    frame = max(1, round(s / 16)) if scale == 1 else round(s / 14)
    inner = max(1, round(s / 32)) if scale == 1 else round(s / 40)
    d.rectangle([0, top, s - 1, bottom], fill=FRAME)
    d.rectangle([frame, top + frame, s - 1 - frame, bottom - frame], fill=FRAME_LIGHT)
    x0, y0 = frame + inner, top + frame + inner
    x1, y1 = s - 1 - frame - inner, bottom - frame - inner
    h = y1 - y0 + 1
    for y in range(y0, y1 + 1):
        t = (y - y0) / max(1, h - 1)
        colour = tuple(round(SKY_TOP[i] + (SKY_LOW[i] - SKY_TOP[i]) * t) for i in range(3)) + (255,)
        d.line([x0, y, x1, y], fill=colour)
    w = x1 - x0 + 1
    # The sun, upper right.
    r = max(1, round(w * 0.13))
    cx, cy = x1 - round(w * 0.25), y0 + round(h * 0.3)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=SUN)
    # A far hill and a near one, meeting the frame's bottom.
    d.polygon([(x0, y1 - round(h * 0.25)), (x0 + round(w * 0.35), y0 + round(h * 0.35)),
               (x0 + round(w * 0.75), y1 - round(h * 0.1)), (x0 + round(w * 0.75), y1), (x0, y1)],
              fill=HILL_FAR)
    d.polygon([(x0 + round(w * 0.25), y1), (x0 + round(w * 0.7), y0 + round(h * 0.5)),
               (x1, y1 - round(h * 0.2)), (x1, y1)], fill=HILL_NEAR)
    if scale > 1:
        im = im.resize((size, size), Image.LANCZOS)
    return im


def paused(size):
    """The landscape greyed, with a round pause badge at the lower right."""
    base = landscape(size)
    grey = base.convert('LA').convert('RGBA')
    im = Image.blend(base, grey, 0.7)
    scale = 1 if size <= 24 else 4
    s = size * scale
    badge = Image.new('RGBA', (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(badge)
    b = s // 2 + (1 if scale == 1 and size < 20 else 0)
    x0 = y0 = s - b
    d.ellipse([x0, y0, s - 1, s - 1], fill=BADGE)
    bar_w = max(1, round(b * 0.18))
    gap = max(1, round(b * 0.14))
    bar_h = max(3, round(b * 0.5))
    cx = x0 + (b - 1) / 2
    by = y0 + (b - bar_h) // 2
    left = round(cx - gap / 2 - bar_w)
    right = round(cx + gap / 2)
    d.rectangle([left, by, left + bar_w - 1, by + bar_h - 1], fill=BADGE_BARS)
    d.rectangle([right, by, right + bar_w - 1, by + bar_h - 1], fill=BADGE_BARS)
    if scale > 1:
        badge = badge.resize((size, size), Image.LANCZOS)
    im.alpha_composite(badge)
    return im


def bitmap_entry(im):
    """A 32-bit DIB with its AND mask, bottom-up, as an .ico entry holds it."""
    w, h = im.size
    header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = im.load()
    colour = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = pixels[x, y]
            colour += bytes((b, g, r, a))
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if pixels[x, y][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(colour) + bytes(mask)


def png_entry(im):
    out = io.BytesIO()
    im.save(out, format='PNG')
    return out.getvalue()


def write_ico(path, draw):
    entries = []
    for size in SIZES:
        im = draw(size)
        entries.append((size, png_entry(im) if size >= 256 else bitmap_entry(im)))
    offset = 6 + 16 * len(entries)
    directory = struct.pack('<HHH', 0, 1, len(entries))
    data = b''
    for size, blob in entries:
        dim = 0 if size >= 256 else size
        directory += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    with open(path, 'wb') as f:
        f.write(directory + data)


def preview(path):
    """Both icons at every size side by side, for the eye."""
    width = sum(SIZES) + 8 * (len(SIZES) + 1)
    sheet = Image.new('RGBA', (width, 2 * 256 + 24), (240, 240, 240, 255))
    for row, draw in enumerate((landscape, paused)):
        x = 8
        for size in SIZES:
            sheet.alpha_composite(draw(size), (x, 8 + row * (256 + 8)))
            x += size + 8
    sheet.save(path)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit('usage: make-icon.py ICON.ico PAUSED.ico [PREVIEW.png]')
    write_ico(sys.argv[1], landscape)
    write_ico(sys.argv[2], paused)
    if len(sys.argv) == 4:
        preview(sys.argv[3])


main()
