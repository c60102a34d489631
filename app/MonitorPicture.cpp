/*
 * Settles which file a monitor is given for a picture: the source file itself, or a bitmap written
 * to the output path. PrepareMonitorPicture handles kFitNone without decoding here; for other
 * modes it decodes the picture and passes it to Place, which compares sizes and picks the cheapest
 * way. Rendering goes through two callbacks, WriteRendered for the headers and WriteBand for the
 * rows, with one RenderedFile carrying the state between them. When an output is needed, its path
 * is reported only after the write succeeded.
 */
#include "app/MonitorPicture.h"

#include "app/BitmapCheck.h"
#include "app/DecodedPicture.h"
#include "desktop/BitmapFile.h"
#include "susie/SusiePlugin.h"
#include "util/AtomicFile.h"
#include "util/MultibyteText.h"

namespace {

// The picture is borrowed and must outlive the write; file and pixelStart are filled in by
// WriteRendered before any band arrives.
struct RenderedFile {
    const DibView* picture;
    int width;
    int height;
    FitMode mode;
    COLORREF background;
    HANDLE file;
    DWORD pixelStart;
};

// A bitmap file is stored bottom-up while the bands come top down: each row
// goes to its own place.
bool WriteBand(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    const RenderedFile* out = static_cast<const RenderedFile*>(context);
    for (int y = 0; y < rows; ++y) {
        LARGE_INTEGER at;
        // With height 4 and stride 12, row 1 from the top lands at pixelStart + (4 - 1 - 1) * 12 =
        // pixelStart + 24. The cast makes the product 64-bit.
        at.QuadPart = out->pixelStart + static_cast<LONGLONG>(out->height - 1 - (firstRow + y)) * stride;
        if (!SetFilePointerEx(out->file, at, nullptr, FILE_BEGIN) ||
            !WriteAll(out->file, pixels + static_cast<SIZE_T>(y) * stride, static_cast<DWORD>(stride))) {
            return false;
        }
    }
    return true;
}

bool WriteRendered(HANDLE file, void* context)
{
    RenderedFile* out = static_cast<RenderedFile*>(context);
    out->pixelStart = kBitmapFilePixelStart;
    out->file = file;
    return WriteBitmapFileHeaders(file, out->width, out->height) &&
           RenderForMonitor(*out->picture, out->width, out->height, out->mode, out->background, WriteBand, out) != 0;
}

bool HasSize(const DibView& dib, int width, int height)
{
    // A DIB stored top-down has a negative biHeight, so either sign of the height matches.
    const LONG rows = dib.info->bmiHeader.biHeight;
    return dib.info->bmiHeader.biWidth == width && (rows == height || rows == -height);
}

// The decoded picture `picture` of `path` into `output` or as itself.
int Place(const char* path, const DecodedPicture& picture, bool fromPlugin, int width, int height, FitMode mode,
          COLORREF background, const char* output, char* shown)
{
    const DibView& dib = picture.dib;
    if (!fromPlugin && HasSize(dib, width, height)) {
        CopyPath(path, shown);
        return 1;
    }
    int written = 0;
    if (fromPlugin && HasSize(dib, width, height)) {
        written = WritePluginPicture(output, picture.decoded) == 0 ? 1 : 0;
    } else {
        RenderedFile rendered = {&dib, width, height, mode, background, INVALID_HANDLE_VALUE, 0};
        written = ReplaceFileAtomically(output, WriteRendered, &rendered);
    }
    if (written == 0) {
        return 0;
    }
    CopyPath(output, shown);
    return 1;
}

}  // namespace

int PrepareMonitorPicture(const char* path, CSusiePlugin* plugin, int width, int height, FitMode mode,
                          COLORREF background, const char* output, char* shown)
{
    if (path == nullptr || output == nullptr || shown == nullptr) {
        return 0;
    }
    if (mode == kFitNone) {
        if (plugin == nullptr) {
            if (IsShowableBitmap(path) == 0) {
                return 0;
            }
            CopyPath(path, shown);
            return 1;
        }
        // SaveAsBitmap returns 0 on success, unlike the int functions here.
        if (plugin->SaveAsBitmap(path, output) != 0) {
            return 0;
        }
        CopyPath(output, shown);
        return 1;
    }
    DecodedPicture picture;
    if (DecodePicture(path, plugin, &picture) == 0) {
        return 0;
    }
    // Place reads the decoded pixels, so they are released only after it returns.
    const int result = Place(path, picture, plugin != nullptr, width, height, mode, background, output, shown);
    ReleasePicture(&picture);
    return result;
}
