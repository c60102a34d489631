// Whether Windows can show a file as the wallpaper as it stands, judged by
// its headers alone.
#pragma once

// 1 when the file at `path` is a bitmap that the desktop can paint, else 0
// (also when it cannot be opened). The file is opened once, sharing reads,
// and only its headers and size are read. It must start with "BM", have an
// information header of 12, 40, 52, 56, 108 or 124 bytes, a width above 0,
// a height other than 0, both within the bounds of PictureBounds.h (so a
// crafted size is refused before anything is read or allocated for it), one
// plane, 1, 4, 8, 16, 24 or 32 bits per pixel
// (not 16 or 32 under the 12-byte header) and a compression that fits them
// (BI_RGB; BI_RLE8 at 8 bits and BI_RLE4 at 4, both bottom-up; BI_BITFIELDS
// at 16 or 32, with masks not all zero). Between the headers and bfOffBits
// lie the colour table of 1, 4 and 8 bits (biClrUsed entries, 2^bits when
// 0, at most 256) and the three masks after a 40-byte header. Uncompressed
// rows must all lie inside the file; run-length data is biSizeImage bytes,
// more than 0, all inside the file.
int IsShowableBitmap(const char* path);

// How many bytes of a bitmap file AreShowableBitmapHeaders reads.
constexpr int kBitmapHeadersBytes = 14 + 124;

// The same judgement on a file's first kBitmapHeadersBytes bytes (zero
// beyond what the file holds) and its size in bytes: 1 or 0.
int AreShowableBitmapHeaders(const unsigned char* head, unsigned long long fileBytes);
