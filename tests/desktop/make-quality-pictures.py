"""The resampling quality fixture: a picture with a band of one-pixel checks
and its reduction by PIL's Lanczos filter, both as 24-bit BMP files."""
import os
import sys

from PIL import Image

SOURCE = (1000, 750)
TARGET = (192, 144)  # 5.21 times smaller, so no sampling grid lines up


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    width, height = SOURCE
    picture = Image.new("RGB", SOURCE)
    pixels = picture.load()
    for y in range(height):
        for x in range(width):
            if height // 3 <= y < 2 * height // 3:
                # The band: one-pixel checks, as aliasing-prone as it gets.
                v = 255 if (x + y) % 2 == 0 else 0
                pixels[x, y] = (v, v, v)
            else:
                pixels[x, y] = (x * 255 // (width - 1), y * 255 // (height - 1), 96)
    picture.save(os.path.join(out, "checker.bmp"))
    picture.resize(TARGET, Image.LANCZOS).save(os.path.join(out, "checker-lanczos.bmp"))


main()
