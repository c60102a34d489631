"""monitor-picture.py STITCHED_BMP MONITORS_TXT OUT_PNG

Draws what a tiled stitched bitmap shows on each monitor: on the left the
monitors of monitors.txt at their places of the virtual screen (the space
between them dark), each showing the bitmap tiled from the primary's top-left
corner; on the right the bitmap itself. Run with Debian's python3, which has
python3-pil; the labels use the IPA Gothic font of fonts-ipafont-gothic.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

SCALE = 0.376
LABEL_HEIGHT = 38
GAP = 30
FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"


def read_monitors(path):
    """The rectangles (left, top, right, bottom) of monitors.txt, after its header."""
    places = []
    with open(path, "rb") as text:
        for line in text.read().split(b"\r\n")[1:]:
            fields = line.split(b"\t", 1)[0].split(b" ")
            if len(fields) == 4:
                places.append(tuple(int(field) for field in fields))
    return places


def main():
    stitched = Image.open(sys.argv[1]).convert("RGB")
    places = read_monitors(sys.argv[2])
    left = min(place[0] for place in places)
    top = min(place[1] for place in places)
    width = max(place[2] for place in places) - left
    height = max(place[3] for place in places) - top
    screen = Image.new("RGB", (width, height), (38, 38, 38))
    for x0, y0, x1, y1 in places:
        part = Image.new("RGB", (x1 - x0, y1 - y0))
        # The tile of the bitmap that starts where the monitor does.
        for ty in range(y0 - (y0 % stitched.height), y1, stitched.height):
            for tx in range(x0 - (x0 % stitched.width), x1, stitched.width):
                part.paste(stitched, (tx - x0, ty - y0))
        screen.paste(part, (x0 - left, y0 - top))
        # A thin line round each monitor, as a bezel would show.
        ImageDraw.Draw(screen).rectangle((x0 - left, y0 - top, x1 - left - 1, y1 - top - 1), outline="white", width=4)
    panels = [screen, stitched]
    sizes = [(round(p.width * SCALE), round(p.height * SCALE)) for p in panels]
    out = Image.new("RGB", (sizes[0][0] + GAP + sizes[1][0], LABEL_HEIGHT + max(s[1] for s in sizes)), "white")
    draw = ImageDraw.Draw(out)
    font = ImageFont.truetype(FONT, 20)
    labels = ["The monitors (virtual screen)", "stitched.bmp, tiled from the primary"]
    x = 0
    for panel, size, label in zip(panels, sizes, labels):
        out.paste(panel.resize(size, Image.LANCZOS), (x, LABEL_HEIGHT))
        draw.text((x + 4, 8), label, fill="black", font=font)
        x += size[0] + GAP
    out.save(sys.argv[3])


main()
