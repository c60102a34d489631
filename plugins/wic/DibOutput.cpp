#include "plugins/wic/DibOutput.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "plugins/common/ExifOrientation.h"
#include "plugins/common/SusieResult.h"
#include "plugins/wic/ComRef.h"
#include "plugins/wic/Orientation.h"

namespace {

constexpr uint64_t kLargestBlock = 0x7FFFFFFF;

uint64_t RowBytes(uint64_t width, WORD bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

bool HasTransparency(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame)
{
    // An indexed picture is transparent when its palette is: its pixel
    // format alone says "may be" (Windows) or "never" (Wine).
    ComRef<IWICPalette> palette;
    BOOL transparent = FALSE;
    if (SUCCEEDED(factory->CreatePalette(palette.out())) && SUCCEEDED(frame->CopyPalette(palette.get()))) {
        return SUCCEEDED(palette->HasAlpha(&transparent)) && transparent;
    }
    WICPixelFormatGUID format;
    ComRef<IWICComponentInfo> component;
    ComRef<IWICPixelFormatInfo2> info;
    // Windows XP's first WIC lacks IWICPixelFormatInfo2: its pictures come
    // out opaque.
    return SUCCEEDED(frame->GetPixelFormat(&format)) &&
           SUCCEEDED(factory->CreateComponentInfo(format, component.out())) &&
           SUCCEEDED(component->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(info.out()))) &&
           SUCCEEDED(info->SupportsTransparency(&transparent)) && transparent;
}

bool Continues(SusieProgressCallback progress, int done, int total, LONG data)
{
    return progress == nullptr || progress(done, total, data) == 0;
}

// Rows between two calls of the progress callback.
constexpr UINT kProgressRows = 64;

// `source` gives four bytes a pixel, a row at a time through `line`; the
// DIB keeps three or all four.
int CopyRows(IWICBitmapSource* source, int orientation, const DibLayout& layout, std::vector<BYTE>& line,
             BYTE* rows, SusieProgressCallback progress, LONG data)
{
    UINT width = 0;
    UINT height = 0;
    source->GetSize(&width, &height);
    const ptrdiff_t pixelBytes = layout.bitCount / 8;
    const ptrdiff_t dibRowBytes = static_cast<ptrdiff_t>(RowBytes(static_cast<uint64_t>(layout.width), layout.bitCount));
    line.resize(static_cast<size_t>(width) * 4);
    for (UINT y = 0; y < height; ++y) {
        if (y % kProgressRows == 0 && !Continues(progress, static_cast<int>(y), static_cast<int>(height), data)) {
            return kCancelled;
        }
        const WICRect rect = {0, static_cast<INT>(y), static_cast<INT>(width), 1};
        if (FAILED(source->CopyPixels(&rect, width * 4, width * 4, line.data()))) {
            return kBrokenData;
        }
        int x0 = 0;
        int y0 = 0;
        int stepX = 0;
        int stepY = 0;
        OrientRow(orientation, static_cast<int>(width), static_cast<int>(height), static_cast<int>(y), &x0, &y0,
                  &stepX, &stepY);
        // DIB rows run from the bottom up.
        BYTE* target = rows + (layout.height - 1 - y0) * dibRowBytes + x0 * pixelBytes;
        const ptrdiff_t step = stepX * pixelBytes - stepY * dibRowBytes;
        for (UINT x = 0; x < width; ++x, target += step) {
            std::memcpy(target, &line[x * 4], static_cast<size_t>(pixelBytes));
        }
    }
    return Continues(progress, static_cast<int>(height), static_cast<int>(height), data) ? kSuccess : kCancelled;
}

}  // namespace

int PlanDib(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, int orientation, DibLayout* layout)
{
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0) {
        return kBrokenData;
    }
    const WORD bitCount = HasTransparency(factory, frame) ? 32 : 24;
    // The upright DIB, either way round, must fit; so must one converted row.
    if (width > kLargestBlock / 4 || height > kLargestBlock / 4 || RowBytes(width, bitCount) * height > kLargestBlock ||
        RowBytes(height, bitCount) * width > kLargestBlock) {
        return kOutOfMemory;
    }
    const bool swaps = SwapsAxes(orientation);
    layout->width = static_cast<LONG>(swaps ? height : width);
    layout->height = static_cast<LONG>(swaps ? width : height);
    layout->bitCount = bitCount;
    return kSuccess;
}

int WriteDib(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, int orientation, const DibLayout& layout,
             SusieProgressCallback progress, LONG data, HLOCAL* info, HLOCAL* pixels)
{
    ComRef<IWICFormatConverter> converter;
    // Premultiplied BGRA is the picture composited over black. Four bytes a
    // pixel for opaque pictures too: every WIC converts any format to those,
    // while some (Wine's) make 24-bit BGR from a few only.
    const WICPixelFormatGUID& format =
        layout.bitCount == 32 ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGR;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return kBrokenData;
    }
    // Taken before the handles, so that running out of memory here leaves
    // nothing to free.
    std::vector<BYTE> line(static_cast<size_t>(SwapsAxes(orientation) ? layout.height : layout.width) * 4);
    const uint64_t imageBytes = RowBytes(static_cast<uint64_t>(layout.width), layout.bitCount) *
                                static_cast<uint64_t>(layout.height);
    HLOCAL header = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
    HLOCAL image = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, static_cast<SIZE_T>(imageBytes));
    if (header == nullptr || image == nullptr) {
        if (header != nullptr) {
            LocalFree(header);
        }
        if (image != nullptr) {
            LocalFree(image);
        }
        return kOutOfMemory;
    }
    // Fresh blocks of non-zero size always lock.
    BITMAPINFOHEADER* bitmap = static_cast<BITMAPINFOHEADER*>(LocalLock(header));
    bitmap->biSize = sizeof(BITMAPINFOHEADER);
    bitmap->biWidth = layout.width;
    bitmap->biHeight = layout.height;
    bitmap->biPlanes = 1;
    bitmap->biBitCount = layout.bitCount;
    bitmap->biCompression = BI_RGB;
    bitmap->biSizeImage = static_cast<DWORD>(imageBytes);
    LocalUnlock(header);

    BYTE* rows = static_cast<BYTE*>(LocalLock(image));
    const int copied = CopyRows(converter.get(), orientation, layout, line, rows, progress, data);
    LocalUnlock(image);
    if (copied != kSuccess) {
        LocalFree(header);
        LocalFree(image);
        return copied;
    }
    *info = header;
    *pixels = image;
    return kSuccess;
}
