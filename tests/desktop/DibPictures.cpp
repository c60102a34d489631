/*
 * Builds 24-bit DIBs in memory or from BMP files, runs pictures through RenderForMonitor and
 * measures how far two results differ. RenderPicture sizes a zeroed Rendered and passes its
 * address along with Collect, which copies each accepted band into it. The two difference
 * functions then compare the unpadded BGR bytes of such results.
 */
#include "tests/desktop/DibPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

DibView OwnedDib::View() const
{
    // The view only borrows the vectors' memory, so this object must outlive it and neither vector
    // may be resized meanwhile.
    return DibView{reinterpret_cast<const BITMAPINFO*>(info.data()), info.size(), bits.data(), bits.size()};
}

OwnedDib MakeDib24(int width, int height, const PixelAt& pixel, bool topDown)
{
    OwnedDib dib;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = topDown ? -height : height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    dib.info.resize(sizeof header);
    std::memcpy(dib.info.data(), &header, sizeof header);
    // DIB rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets a stride of
    // 16.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    dib.bits.assign(stride * height, 0);
    for (int y = 0; y < height; ++y) {
        // Bottom-up storage puts the top row last: with height 3, y = 0 goes to stored row 2.
        BYTE* row = dib.bits.data() + stride * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pixel(x, y);
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
    }
    return dib;
}

OwnedDib ReadBmp24(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OwnedDib dib;
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER header;
    if (bytes.size() < sizeof file + sizeof header) {
        return dib;
    }
    std::memcpy(&file, bytes.data(), sizeof file);
    std::memcpy(&header, bytes.data() + sizeof file, sizeof header);
    if (file.bfType != 0x4D42 || header.biBitCount != 24 || file.bfOffBits > bytes.size()) {
        return dib;
    }
    dib.info.assign(bytes.begin() + sizeof file, bytes.begin() + file.bfOffBits);
    dib.bits.assign(bytes.begin() + file.bfOffBits, bytes.end());
    return dib;
}

COLORREF Rendered::At(int x, int y) const
{
    const BYTE* p = bgr.data() + (static_cast<size_t>(y) * width + x) * 3;
    return RGB(p[2], p[1], p[0]);
}

namespace {

bool Collect(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    Rendered* out = static_cast<Rendered*>(context);
    // Bands must follow one another without gap or overlap and stay within the height; one that
    // doesn't is not copied and clears inOrder.
    if (firstRow != out->nextRow || rows <= 0 || firstRow + rows > out->height) {
        out->inOrder = false;
        return false;
    }
    for (int y = 0; y < rows; ++y) {
        std::memcpy(out->bgr.data() + static_cast<size_t>(firstRow + y) * out->width * 3,
                    pixels + static_cast<size_t>(y) * stride, static_cast<size_t>(out->width) * 3);
    }
    out->nextRow = firstRow + rows;
    ++out->bands;
    // The band that reaches stopAfterBands is still copied; the default -1 never equals the count,
    // which is at least 1 here.
    return out->bands != out->stopAfterBands;
}

}  // namespace

Rendered RenderPicture(const DibView& picture, int width, int height, FitMode mode, COLORREF background,
                       int* result, int stopAfterBands)
{
    Rendered out;
    out.width = width;
    out.height = height;
    out.bgr.assign(static_cast<size_t>(width) * height * 3, 0);
    out.stopAfterBands = stopAfterBands;
    *result = RenderForMonitor(picture, width, height, mode, background, Collect, &out);
    return out;
}

double MeanAbsoluteDifference(const Rendered& a, const Rendered& b)
{
    if (a.bgr.size() != b.bgr.size() || a.bgr.empty()) {
        // A real mean can't exceed 255, so this keeps empty renders from passing as equal.
        return 1e9;
    }
    double sum = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        sum += std::abs(static_cast<int>(a.bgr[i]) - static_cast<int>(b.bgr[i]));
    }
    return sum / static_cast<double>(a.bgr.size());
}

int LargestDifference(const Rendered& a, const Rendered& b)
{
    if (a.bgr.size() != b.bgr.size()) {
        // One more than two bytes can differ by; two empty renders give 0 here.
        return 256;
    }
    int largest = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        largest = std::max(largest, std::abs(static_cast<int>(a.bgr[i]) - static_cast<int>(b.bgr[i])));
    }
    return largest;
}
