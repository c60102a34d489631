#!/usr/bin/python3
"""Writes the sample pictures of the stbimage.spi tests into OUT_DIR.

Each NAME.EXT comes with NAME.ppm, the picture as it should be shown: 8 bits
per channel, turned upright, transparent parts laid over black. PNG, TGA and
PSD are written here byte by byte, so that every variant is what its name
says; JPEG and GIF come from Pillow (Debian package python3-pil).

Usage: make-samples.py OUT_DIR
"""
import io
import os
import struct
import sys
import zlib

from PIL import Image

OUT = sys.argv[1]


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def write_expected(name, width, height, rgb):
    """rgb: a list of rows, each a list of (r, g, b)."""
    body = bytes(v for row in rgb for pixel in row for v in pixel)
    write(name + ".ppm", b"P6\n%d %d\n255\n" % (width, height) + body)


def over_black(value, alpha):
    return (value * alpha + 127) // 255


# Sharp, busy content for the lossless formats: every pixel differs from its
# neighbours. 13 x 7 pixels: 13 * 3 bytes is no multiple of 4, so the DIB
# rows are padded.
W, H = 13, 7


def colour(x, y):
    return ((x * 19 + y * 7 + 3) & 255, (x * 5 + y * 31 + 40) & 255, (x * x + 3 * y * y + 90) & 255)


def alpha(x, y):
    # Fully transparent and fully opaque pixels among the partial ones.
    if (x + y) % 5 == 0:
        return 0
    if (x + y) % 5 == 1:
        return 255
    return (x * 37 + y * 53) & 255


def grey(x, y):
    return (x * 23 + y * 41) & 255


COLOURS = [[colour(x, y) for x in range(W)] for y in range(H)]
ALPHAS = [[alpha(x, y) for x in range(W)] for y in range(H)]
GREYS = [[grey(x, y) for x in range(W)] for y in range(H)]


def composited(colours, alphas):
    return [[tuple(over_black(v, a) for v in c) for c, a in zip(crow, arow)] for crow, arow in zip(colours, alphas)]


def greys_as_rgb(greys):
    return [[(g, g, g) for g in row] for row in greys]


def wide(value):
    """A 16-bit sample whose top byte is `value` and whose low byte differs."""
    return value << 8 | 0x80


# ---- PNG -------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        for j in range(per_byte):
            s = samples[i + j] if i + j < len(samples) else 0
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prior, bpp):
    out = bytearray([kind])
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prior[i] if prior else 0
        c = prior[i - bpp] if prior and i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((v - predictor) & 255)
    return bytes(out)


def png_image_data(rows, depth, channels):
    """Filtered scanlines, each row with another of the five filters."""
    bpp = max(1, channels * depth // 8)
    out = b""
    prior = None
    for y, samples in enumerate(rows):
        packed = pack_row(samples, depth)
        out += filter_row(y % 5, packed, prior, bpp)
        prior = packed
    return out


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, colour_type, depth, pixels, palette=None, trns=None, interlaced=False):
    """pixels: rows of per-pixel sample tuples."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    if interlaced:
        data = b""
        for x0, y0, dx, dy in ADAM7:
            sub = [[s for pixel in row[x0::dx] for s in pixel] for row in pixels[y0::dy]]
            if sub and sub[0]:
                data += png_image_data(sub, depth, channels)
    else:
        data = png_image_data([[s for pixel in row for s in pixel] for row in pixels], depth, channels)
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced)))
    if palette:
        out += png_chunk(b"PLTE", bytes(v for entry in palette for v in entry))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    out += png_chunk(b"IDAT", zlib.compress(data, 9))
    out += png_chunk(b"IEND", b"")
    return out


def make_png():
    def save(name, data, shown):
        write(name + ".png", data)
        write_expected(name, W, H, shown)

    save("png-rgb8", png(W, H, 2, 8, COLOURS), COLOURS)
    rgba = [[c + (a,) for c, a in zip(crow, arow)] for crow, arow in zip(COLOURS, ALPHAS)]
    save("png-rgba8", png(W, H, 6, 8, rgba), composited(COLOURS, ALPHAS))
    save("png-grey8", png(W, H, 0, 8, [[(g,) for g in row] for row in GREYS]), greys_as_rgb(GREYS))
    grey_alpha = [[(g, a) for g, a in zip(grow, arow)] for grow, arow in zip(GREYS, ALPHAS)]
    save("png-greyalpha8", png(W, H, 4, 8, grey_alpha),
         [[(over_black(g, a),) * 3 for g, a in zip(grow, arow)] for grow, arow in zip(GREYS, ALPHAS)])
    save("png-interlaced", png(W, H, 2, 8, COLOURS, interlaced=True), COLOURS)

    # Colour key: the pixels of one colour are transparent.
    key = COLOURS[2][3]
    keyed = [[(0, 0, 0) if c == key else c for c in row] for row in COLOURS]
    save("png-rgb8-key", png(W, H, 2, 8, COLOURS, trns=struct.pack(">HHH", *key)), keyed)

    # Palettes: 8-bit indices into 91 colours, and 4-bit ones into 16 with
    # transparency for some of them.
    palette = [((i * 47) & 255, (i * 89 + 20) & 255, (i * 13 + 200) & 255) for i in range(91)]
    indices = [[(x * 3 + y * 13) % 91 for x in range(W)] for y in range(H)]
    save("png-palette8", png(W, H, 3, 8, [[(i,) for i in row] for row in indices], palette=palette),
         [[palette[i] for i in row] for row in indices])
    palette16 = palette[:16]
    alphas16 = [0, 255, 128, 64, 200, 255, 17, 255, 255, 90, 255, 0, 255, 33, 255, 250]
    indices16 = [[(x + y * 5) % 16 for x in range(W)] for y in range(H)]
    save("png-palette4-alpha",
         png(W, H, 3, 4, [[(i,) for i in row] for row in indices16], palette=palette16, trns=bytes(alphas16)),
         [[tuple(over_black(v, alphas16[i]) for v in palette16[i]) for i in row] for row in indices16])

    # Low bit depths of grey scale to 0-255.
    bits1 = [[(x + y) % 2 for x in range(W)] for y in range(H)]
    save("png-grey1", png(W, H, 0, 1, [[(b,) for b in row] for row in bits1]),
         [[(b * 255,) * 3 for b in row] for row in bits1])
    bits2 = [[(x * 2 + y) % 4 for x in range(W)] for y in range(H)]
    save("png-grey2", png(W, H, 0, 2, [[(b,) for b in row] for row in bits2]),
         [[(b * 85,) * 3 for b in row] for row in bits2])

    # 16 bits per channel: the top byte is what shows.
    save("png-rgb16", png(W, H, 2, 16, [[tuple(wide(v) for v in c) for c in row] for row in COLOURS]), COLOURS)
    save("png-rgba16", png(W, H, 6, 16, [[tuple(wide(v) for v in c + (a,)) for c, a in zip(crow, arow)]
                                          for crow, arow in zip(COLOURS, ALPHAS)]),
         composited(COLOURS, ALPHAS))
    save("png-grey16", png(W, H, 0, 16, [[(wide(g),) for g in row] for row in GREYS]), greys_as_rgb(GREYS))


# ---- TGA -------------------------------------------------------------------

def tga_rle(pixels):
    """Run-length packets over one sequence of pixel byte strings."""
    out = b""
    i = 0
    while i < len(pixels):
        run = 1
        while i + run < len(pixels) and run < 128 and pixels[i + run] == pixels[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + pixels[i]
            i += run
            continue
        start = i
        while i < len(pixels) and i - start < 128 and (i + 1 >= len(pixels) or pixels[i + 1] != pixels[i]):
            i += 1
        out += bytes([i - start - 1]) + b"".join(pixels[start:i])
    return out


def tga(image_type, bits, rows, top_down=False, colour_map=None, alpha_bits=0):
    """rows: shown top to bottom, each a list of pixel byte strings."""
    stored = rows if top_down else rows[::-1]
    pixels = [p for row in stored for p in row]
    map_type, map_length, map_bits = 0, 0, 0
    if colour_map:
        map_type, map_length, map_bits = 1, len(colour_map), 24
    descriptor = alpha_bits | (0x20 if top_down else 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, map_type, image_type, 0, map_length, map_bits, 0, 0,
                         len(rows[0]), len(rows), bits, descriptor)
    body = b"".join(colour_map or [])
    body += tga_rle(pixels) if image_type >= 9 else b"".join(pixels)
    return header + body


def make_tga():
    def save(name, data, shown):
        write(name + ".tga", data)
        write_expected(name, W, H, shown)

    bgr = [[bytes((c[2], c[1], c[0])) for c in row] for row in COLOURS]
    save("tga-rgb24", tga(2, 24, bgr), COLOURS)
    bgra = [[bytes((c[2], c[1], c[0], a)) for c, a in zip(crow, arow)] for crow, arow in zip(COLOURS, ALPHAS)]
    save("tga-rgba32-topdown", tga(2, 32, bgra, top_down=True, alpha_bits=8), composited(COLOURS, ALPHAS))
    # Runs of one colour, so that the packets are of both kinds.
    banded = [[COLOURS[y][(x // 4) * 4] if y % 2 == 0 else COLOURS[y][x] for x in range(W)] for y in range(H)]
    save("tga-rle24", tga(10, 24, [[bytes((c[2], c[1], c[0])) for c in row] for row in banded]), banded)
    save("tga-grey8", tga(3, 8, [[bytes((g,)) for g in row] for row in GREYS]), greys_as_rgb(GREYS))
    palette = [((i * 29) & 255, (i * 71 + 9) & 255, (i * 11 + 150) & 255) for i in range(40)]
    indices = [[(x * 7 + y * 3) % 40 for x in range(W)] for y in range(H)]
    save("tga-palette", tga(1, 8, [[bytes((i,)) for i in row] for row in indices],
                            colour_map=[bytes((c[2], c[1], c[0])) for c in palette]),
         [[palette[i] for i in row] for row in indices])
    # 5 bits a channel, full and empty only, so that the scaling to 8 bits
    # has a single answer.
    levels = [[((x >> 0) & 1, (x >> 1) & 1, (y + x // 4) & 1) for x in range(W)] for y in range(H)]
    words = [[struct.pack("<H", (r * 31) << 10 | (g * 31) << 5 | b * 31) for r, g, b in row] for row in levels]
    save("tga-rgb16", tga(2, 16, words), [[(r * 255, g * 255, b * 255) for r, g, b in row] for row in levels])


# ---- PSD -------------------------------------------------------------------

def packbits(data):
    out = b""
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128:
            if i + 2 < len(data) and data[i] == data[i + 1] == data[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + data[start:i]
    return out


def psd(mode, depth, planes, compressed=False):
    """planes: one list of rows per channel, each row a list of samples."""
    height, width = len(planes[0]), len(planes[0][0])
    out = b"8BPS" + struct.pack(">H6xHIIHH", 1, len(planes), height, width, depth, mode)
    out += struct.pack(">III", 0, 0, 0)  # colour mode data, image resources, layers
    rows = [pack_row(row, depth) for plane in planes for row in plane]
    if compressed:
        packed = [packbits(row) for row in rows]
        out += struct.pack(">H", 1) + b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed)
    else:
        out += struct.pack(">H", 0) + b"".join(rows)
    return out


def make_psd():
    def save(name, data, shown):
        write(name + ".psd", data)
        write_expected(name, W, H, shown)

    planes = [[[c[i] for c in row] for row in COLOURS] for i in range(3)]
    save("psd-rgb8", psd(3, 8, planes), COLOURS)
    # Runs within the rows, so that PackBits packs both kinds.
    banded = [[COLOURS[y][(x // 5) * 5] for x in range(W)] for y in range(H)]
    save("psd-rgb8-packbits", psd(3, 8, [[[c[i] for c in row] for row in banded] for i in range(3)],
                                  compressed=True), banded)
    save("psd-rgb16", psd(3, 16, [[[wide(v) for v in row] for row in plane] for plane in planes]), COLOURS)
    # stb_image reads only RGB documents.
    write("psd-grey8.psd", psd(1, 8, [GREYS]))


# ---- GIF and JPEG through Pillow ----------------------------------------------

def shown_rgb(image):
    image = image.convert("RGB")
    return [[image.getpixel((x, y)) for x in range(image.width)] for y in range(image.height)]


def make_gif():
    palette = [((i * 53) & 255, (i * 97 + 30) & 255, (i * 17 + 100) & 255) for i in range(32)]
    flat = [v for entry in palette for v in entry]

    def indexed(width, height, pick):
        image = Image.new("P", (width, height))
        image.putpalette(flat)
        image.putdata([pick(x, y) for y in range(height) for x in range(width)])
        return image

    first = indexed(W, H, lambda x, y: (x * 5 + y * 3) % 32)
    second = indexed(W, H, lambda x, y: (x + y) % 2)
    data = io.BytesIO()
    first.save(data, "GIF", save_all=True, append_images=[second], duration=100, loop=0, optimize=False,
               interlace=False)
    write("gif-animated.gif", data.getvalue())
    write_expected("gif-animated", W, H, shown_rgb(first))

    tall = indexed(W, 20, lambda x, y: (x * 3 + y * 7) % 32)
    data = io.BytesIO()
    tall.save(data, "GIF", optimize=False, interlace=True)
    write("gif-interlaced.gif", data.getvalue())
    write_expected("gif-interlaced", W, 20, shown_rgb(tall))

    # Index 4 is transparent.
    data = io.BytesIO()
    first.save(data, "GIF", optimize=False, transparency=4, interlace=False)
    write("gif-transparent.gif", data.getvalue())
    write_expected("gif-transparent", W, H,
                   [[(0, 0, 0) if (x * 5 + y * 3) % 32 == 4 else palette[(x * 5 + y * 3) % 32] for x in range(W)]
                    for y in range(H)])


def smooth(width, height):
    """Gentle gradients, which JPEG keeps within a few levels."""
    image = Image.new("RGB", (width, height))
    image.putdata([(40 + x * 3, 60 + y * 4, 200 - x * 2 - y) for y in range(height) for x in range(width)])
    return image


def jpeg_bytes(image, quality=95, **options):
    data = io.BytesIO()
    image.save(data, "JPEG", quality=quality, **options)
    return data.getvalue()


def exif_segment(orientation, big_endian):
    """APP1 with an IFD0 of two entries: Make (stored after the IFD) and Orientation."""
    e = ">" if big_endian else "<"
    make = b"Velmo\0"
    make_offset = 8 + 2 + 2 * 12 + 4
    ifd = struct.pack(e + "H", 2)
    ifd += struct.pack(e + "HHII", 0x010F, 2, len(make), make_offset)
    ifd += struct.pack(e + "HHIHH", 0x0112, 3, 1, orientation, 0)
    ifd += struct.pack(e + "I", 0)
    tiff = (b"MM\0*" if big_endian else b"II*\0") + struct.pack(e + "I", 8) + ifd + make
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def with_exif(jpeg, segment):
    """The segment after the JFIF APP0 that Pillow writes first."""
    app0_end = 4 + struct.unpack(">H", jpeg[4:6])[0]
    return jpeg[:app0_end] + segment + jpeg[app0_end:]


def make_jpeg():
    picture = smooth(48, 32)
    write("jpeg-420.jpg", jpeg_bytes(picture))
    write("jpeg-444.jpg", jpeg_bytes(picture, subsampling=0))
    write("jpeg-progressive.jpg", jpeg_bytes(picture, progressive=True))
    for name in ("jpeg-420", "jpeg-444", "jpeg-progressive"):
        write_expected(name, 48, 32, shown_rgb(picture))
    grey_picture = picture.convert("L")
    write("jpeg-grey.jpg", jpeg_bytes(grey_picture))
    write_expected("jpeg-grey", 48, 32, shown_rgb(grey_picture))
    write("jpeg-cmyk.jpg", jpeg_bytes(picture.convert("CMYK")))
    write_expected("jpeg-cmyk", 48, 32, shown_rgb(picture))

    # Variants stb_image does not decode: 12-bit samples and arithmetic coding,
    # made by changing the frame header of a baseline file.
    baseline = jpeg_bytes(picture, subsampling=0)
    sof = baseline.index(b"\xff\xc0")
    write("jpeg-12bit.jpg", baseline[:sof + 4] + b"\x0c" + baseline[sof + 5:])
    write("jpeg-arithmetic.jpg", baseline[:sof] + b"\xff\xc9" + baseline[sof + 2:])

    # One picture, 37 x 21, stored so that each orientation shows it upright:
    # four colours in unequal quarters, and rows whose length is no multiple
    # of 4 bytes either way round.
    upright = Image.new("RGB", (37, 21))
    quarters = [(220, 40, 40), (40, 200, 60), (40, 60, 220), (230, 220, 50)]
    upright.putdata([quarters[(y >= 8) * 2 + (x >= 16)] for y in range(21) for x in range(37)])
    stored = {
        1: upright,
        2: upright.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
        3: upright.transpose(Image.Transpose.ROTATE_180),
        4: upright.transpose(Image.Transpose.FLIP_TOP_BOTTOM),
        5: upright.transpose(Image.Transpose.TRANSPOSE),
        6: upright.transpose(Image.Transpose.ROTATE_90),  # shown turned a quarter clockwise
        7: upright.transpose(Image.Transpose.TRANSVERSE),
        8: upright.transpose(Image.Transpose.ROTATE_270),
    }
    for orientation, image in stored.items():
        name = "orientation-%d" % orientation
        # The sharp edges fall inside JPEG's blocks; the best quality keeps them.
        jpeg = jpeg_bytes(image, subsampling=0, quality=100)
        write(name + ".jpg", with_exif(jpeg, exif_segment(orientation, orientation % 2)))
        write_expected(name, 37, 21, shown_rgb(upright))
    # A value outside 1-8 leaves the picture as stored.
    write("orientation-invalid.jpg",
          with_exif(jpeg_bytes(stored[6], subsampling=0, quality=100), exif_segment(9, False)))
    write_expected("orientation-invalid", 21, 37, shown_rgb(stored[6]))


os.makedirs(OUT, exist_ok=True)
make_png()
make_tga()
make_psd()
make_gif()
make_jpeg()
