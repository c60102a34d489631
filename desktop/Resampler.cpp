#include "desktop/Resampler.h"

#include <cmath>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include "stb_image_resize.h"
#pragma GCC diagnostic pop

namespace {

// Both default filters (Catmull-Rom up, Mitchell down) reach two pixels of
// the coarser side each way.
constexpr double kFilterSupport = 2.0;

}  // namespace

bool ResampleBlock(const BYTE* input, int inWidth, int inRows, int inStride, BYTE* output, int outWidth,
                   int outRows, int outStride, double scaleX, double scaleY, double shiftX, double shiftY)
{
    return stbir_resize_subpixel(input, inWidth, inRows, inStride, output, outWidth, outRows, outStride,
                                 STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                                 STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT,
                                 STBIR_COLORSPACE_LINEAR, nullptr, static_cast<float>(scaleX),
                                 static_cast<float>(scaleY), static_cast<float>(shiftX),
                                 static_cast<float>(shiftY)) != 0;
}

int ResampleReach(double scale)
{
    const double reach = scale < 1.0 ? kFilterSupport / scale : kFilterSupport;
    // One more row for the rounding of the filter's first and last taps.
    return static_cast<int>(std::ceil(reach)) + 1;
}
