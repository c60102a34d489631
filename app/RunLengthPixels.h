// The pixels of a run-length bitmap (BI_RLE8, BI_RLE4) unpacked, so that it
// is sized to a monitor like any other.
#pragma once

#include <windows.h>

// Unpacks the `bytes` bytes of run-length data at `data`, of a bottom-up
// `width` x `height` bitmap at `bits` per pixel (8 for BI_RLE8, 4 for
// BI_RLE4), into `rows`: that picture's uncompressed bottom-up rows, each
// padded to whole 32-bit words, which the caller supplies zeroed. Pixels the
// runs skip (by a line end, a jump or an early end) keep colour 0; a run
// past a row's end or the picture's is cut there.
void UnpackRunLength(const BYTE* data, SIZE_T bytes, int width, int height, int bits, BYTE* rows);
