// Scaling 24-bit BGR pixels with stb_image_resize, its default filters and
// its linear treatment of the values, one block of rows at a time.
#pragma once

#include <windows.h>

// Scales a block of `inRows` input rows, `inWidth` pixels each, `inStride` bytes apart, into
// `outRows` x `outWidth` pixels at `output`, `outStride` bytes apart (a negative one writes the
// rows from `output` towards lower addresses). Output pixel centre
// (x + 0.5, y + 0.5) samples the block at ((x + 0.5 + shiftX) / scaleX, (y + 0.5 + shiftY) /
// scaleY). The block's edges are clamped, so it must hold ResampleReach rows beyond those
// sampled wherever it is cut from a larger picture. False when memory runs out. Calls on
// several threads at once are safe.
bool ResampleBlock(const BYTE* input, int inWidth, int inRows, int inStride, BYTE* output, int outWidth,
                   int outRows, int outStride, double scaleX, double scaleY, double shiftX, double shiftY);

// How many input rows beyond the sampled ones the filter reaches at `scale`.
int ResampleReach(double scale);
