// Pictures for the WIC plug-in tests, made here: through Windows' own
// encoders, stb_image_write, or small writers for what neither makes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/wic/PluginCalls.h"

// A picture whose every pixel differs from the others and from its mirror
// images, so that any turn or flip shows.
Picture AsymmetricPicture(int width, int height);

// Flat blocks of `block` x `block` pixels, each in its own colour: survives
// lossy compression well enough to tell the blocks apart.
Picture BlockPicture(int columns, int rows, int block);

// Red rising from left to right, green from top to bottom: no edges for
// the chroma subsampling of JPEG to blur.
Picture GradientPicture(int width, int height);

// The picture encoded by the installed WIC encoder for `container`
// (GUID_ContainerFormatPng, ...Jpeg, ...Tiff); fails the test on error.
std::string EncodeWithWic(const GUID& container, const Picture& picture);

// PNG and JPEG (quality 95, which stb_image_write stores without chroma
// subsampling) from stb_image_write. `channels` 1 keeps only
// the green of each pixel, as a grey picture.
std::string StbPng(const Picture& picture, int channels = 3);
std::string StbJpeg(const Picture& picture);

// An RGBA PNG: `alpha` per pixel, in the picture's order.
std::string PngWithAlpha(const Picture& picture, const std::vector<uint8_t>& alpha);

// An uncompressed RGB TIFF carrying `orientation` in tag 274 (0: no tag).
// `width` and `height` are written as given; the rows come from `picture`,
// or there are none when it is empty.
std::string TiffBytes(const Picture& picture, int orientation, uint32_t width = 0, uint32_t height = 0);

// An icon file with one 32-bit image of the picture, fully opaque.
std::string IcoBytes(const Picture& picture);

// A GIF of the picture (at most 256 colours), its palette in order of first
// appearance; with `transparentIndex` >= 0 that palette entry is transparent.
std::string GifBytes(const Picture& picture, int transparentIndex = -1);

// The JPEG with an Exif segment holding `orientation`, right after its start
// marker; `motorola` writes the TIFF structure big-endian.
std::string WithExifOrientation(const std::string& jpeg, int orientation, bool motorola = false);
