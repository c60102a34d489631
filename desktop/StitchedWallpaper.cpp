#include "desktop/StitchedWallpaper.h"

#include <new>
#include <vector>

#include "desktop/BitmapFile.h"
#include "desktop/DesktopWallpaper.h"
#include "desktop/MonitorLayout.h"
#include "desktop/WallpaperStyle.h"
#include "util/AtomicFile.h"

namespace {

// Past this a bitmap's size no longer fits its own header fields safely.
constexpr LONGLONG kMaxPixelBytes = 0x7FFFFFFF - kBitmapFilePixelStart;
constexpr int kBandBytes = 1 << 20;

struct Canvas {
    LONG width;
    LONG height;
    LONG stride;
};

LONG StrideOf(LONG width)
{
    return static_cast<LONG>(BitmapFileStride(width));
}

LONGLONG RowOffset(const Canvas& canvas, LONG y)
{
    return kBitmapFilePixelStart + static_cast<LONGLONG>(canvas.height - 1 - y) * canvas.stride;
}

bool Seek(HANDLE file, LONGLONG offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

// A short read counts as failure, so a file that ends early never passes for a full row or header.
bool ReadAt(HANDLE file, LONGLONG offset, void* data, DWORD size)
{
    DWORD read = 0;
    return Seek(file, offset) && ReadFile(file, data, size, &read, nullptr) && read == size;
}

bool WriteAt(HANDLE file, LONGLONG offset, const void* data, DWORD size)
{
    return Seek(file, offset) && WriteAll(file, data, size);
}

// The bitmap `target` held, when its pixels can be reused row for row.
HANDLE OpenPrevious(const char* target, const Canvas& canvas)
{
    HANDLE file = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BITMAPFILEHEADER head = {};
    BITMAPINFOHEADER info = {};
    LARGE_INTEGER size = {};
    const bool same = ReadAt(file, 0, &head, sizeof head) && ReadAt(file, sizeof head, &info, sizeof info) &&
                      GetFileSizeEx(file, &size) && head.bfType == 0x4D42 && head.bfOffBits == kBitmapFilePixelStart &&
                      info.biSize == sizeof info && info.biWidth == canvas.width &&
                      info.biHeight == canvas.height && info.biPlanes == 1 && info.biBitCount == 24 &&
                      info.biCompression == BI_RGB &&
                      size.QuadPart >= kBitmapFilePixelStart + static_cast<LONGLONG>(canvas.stride) * canvas.height;
    if (!same) {
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

void FillBackground(BYTE* row, LONG width, COLORREF background)
{
    for (LONG x = 0; x < width; ++x) {
        row[x * 3] = GetBValue(background);
        row[x * 3 + 1] = GetGValue(background);
        row[x * 3 + 2] = GetRValue(background);
    }
}

// Every row, from the previous bitmap or of the background colour, written
// in file order a band at a time.
bool WriteBase(HANDLE file, HANDLE previous, const Canvas& canvas, COLORREF background)
{
    const LONG bandRows = canvas.stride < kBandBytes ? kBandBytes / canvas.stride : 1;
    std::vector<BYTE> band;
    try {
        band.assign(static_cast<size_t>(canvas.stride) * static_cast<size_t>(bandRows), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (previous == nullptr) {
        for (LONG row = 0; row < bandRows; ++row) {
            FillBackground(&band[static_cast<size_t>(row) * canvas.stride], canvas.width, background);
        }
    }
    for (LONG done = 0; done < canvas.height; done += bandRows) {
        const LONG rows = canvas.height - done < bandRows ? canvas.height - done : bandRows;
        const DWORD bytes = static_cast<DWORD>(rows) * static_cast<DWORD>(canvas.stride);
        if (previous != nullptr && !ReadAt(previous, kBitmapFilePixelStart + static_cast<LONGLONG>(done) * canvas.stride,
                                           band.data(), bytes)) {
            return false;
        }
        if (!WriteAll(file, band.data(), bytes)) {
            return false;
        }
    }
    return true;
}

// A row of a place, `width` pixels from column `x` of the bitmap, wrapping
// round its right edge.
template <typename Step>
bool EachSegment(LONG x, LONG width, const Canvas& canvas, Step step)
{
    // With a bitmap 3840 wide, x = 2880 and width = 1920 give 960 pixels at column 2880, then 960
    // at column 0. Only one wrap is handled, so `x` must lie inside the bitmap and `width` must
    // not exceed the bitmap's.
    const LONG first = canvas.width - x < width ? canvas.width - x : width;
    if (!step(x, 0, first)) {
        return false;
    }
    return first == width || step(0, first, width - first);
}

// The sink context for one part. It lives on DrawParts' stack and borrows the job's canvas, so it
// is valid only during the call to the source.
struct PlaceWriter {
    HANDLE file;
    const Canvas* canvas;
    POINT origin;
    LONG width;
};

// Rows are written one by one because a place may be narrower than the bitmap and the file runs
// bottom up. Returning false on a failed write tells the source to stop.
bool WriteBand(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    const PlaceWriter* writer = static_cast<const PlaceWriter*>(context);
    const Canvas& canvas = *writer->canvas;
    for (int row = 0; row < rows; ++row) {
        // Wraps past the bottom edge: origin 1000 plus row 300 in a bitmap 1200 high lands on row
        // 100.
        const LONG y = (writer->origin.y + firstRow + row) % canvas.height;
        const BYTE* line = pixels + static_cast<ptrdiff_t>(row) * stride;
        const bool written = EachSegment(writer->origin.x, writer->width, canvas, [&](LONG x, LONG from, LONG count) {
            return WriteAt(writer->file, RowOffset(canvas, y) + x * 3, line + from * 3, static_cast<DWORD>(count * 3));
        });
        if (!written) {
            return false;
        }
    }
    return true;
}

// Puts a place's region back as the base had it, after a source that stopped
// half way.
bool RestoreRegion(HANDLE file, HANDLE previous, const Canvas& canvas, POINT origin, LONG width, LONG height,
                   COLORREF background)
{
    std::vector<BYTE> line;
    try {
        line.assign(static_cast<size_t>(width) * 3, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // This colour is what gets written when there is no previous bitmap; otherwise each segment is
    // read over it first.
    FillBackground(line.data(), width, background);
    for (LONG row = 0; row < height; ++row) {
        const LONG y = (origin.y + row) % canvas.height;
        const bool restored = EachSegment(origin.x, width, canvas, [&](LONG x, LONG from, LONG count) {
            BYTE* segment = &line[static_cast<size_t>(from) * 3];
            const LONGLONG offset = RowOffset(canvas, y) + x * 3;
            // One offset serves both files, since OpenPrevious accepts only an identical layout.
            return (previous == nullptr || ReadAt(previous, offset, segment, static_cast<DWORD>(count * 3))) &&
                   WriteAt(file, offset, segment, static_cast<DWORD>(count * 3));
        });
        if (!restored) {
            return false;
        }
    }
    return true;
}

struct StitchJob {
    const char* target;
    Canvas canvas;
    StitchedPart* parts;
    int count;
    COLORREF background;
    bool keepPrevious;
};

// Each part's picture, else what it shows now; false only when the file
// could not be written.
bool DrawParts(HANDLE file, HANDLE previous, StitchJob* job)
{
    const Canvas& canvas = job->canvas;
    for (int i = 0; i < job->count; ++i) {
        StitchedPart& part = job->parts[i];
        part.drawn = false;
        PlaceWriter writer = {file, &canvas,
                              TilePosition(part.place.left, part.place.top, canvas.width, canvas.height),
                              part.place.right - part.place.left};
        const LONG height = part.place.bottom - part.place.top;
        if (part.source != nullptr && part.source(part.context, writer.width, height, WriteBand, &writer) != 0) {
            part.drawn = true;
            continue;
        }
        if (part.shown != nullptr && part.shown(part.shownContext, writer.width, height, WriteBand, &writer) != 0) {
            continue;
        }
        // The base holds the region still unless a source wrote part of it.
        if ((part.source != nullptr || part.shown != nullptr) &&
            !RestoreRegion(file, previous, canvas, writer.origin, writer.width, height, job->background)) {
            return false;
        }
    }
    return true;
}

bool AnyDrawn(const StitchJob& job)
{
    for (int i = 0; i < job.count; ++i) {
        if (job.parts[i].drawn) {
            return true;
        }
    }
    return false;
}

bool WriteStitched(HANDLE file, void* context)
{
    StitchJob* job = static_cast<StitchJob*>(context);
    HANDLE previous = job->keepPrevious ? OpenPrevious(job->target, job->canvas) : nullptr;
    const Canvas& canvas = job->canvas;
    const bool written = WriteBitmapFileHeaders(file, canvas.width, canvas.height) &&
                         WriteBase(file, previous, canvas, job->background) && DrawParts(file, previous, job) &&
                         AnyDrawn(*job);
    if (previous != nullptr) {
        CloseHandle(previous);
    }
    return written;
}

struct SpanJob {
    Canvas canvas;
    const RECT* bounds;
    const RECT* places;
    int count;
    PictureSource source;
    void* context;
    COLORREF background;
    HANDLE file;
    POINT origin;       // where the bounds' top-left corner lands in the bitmap
    BYTE* row;          // one row of the bitmap being put together
    BYTE* backgroundRow;
};

// Each row of the picture, of the bounds' width, goes to its own row of the
// bitmap; the pixels of every place on that row are taken from it, the rest
// are the background.
bool WriteSpanBand(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    const SpanJob* job = static_cast<const SpanJob*>(context);
    const Canvas& canvas = job->canvas;
    const size_t rowBytes = static_cast<size_t>(canvas.width) * 3;
    for (int row = 0; row < rows; ++row) {
        const LONG boxY = firstRow + row;
        const LONG screenY = job->bounds->top + boxY;
        const BYTE* line = pixels + static_cast<ptrdiff_t>(row) * stride;
        CopyMemory(job->row, job->backgroundRow, rowBytes);
        for (int i = 0; i < job->count; ++i) {
            const RECT& place = job->places[i];
            if (screenY >= place.top && screenY < place.bottom) {
                const size_t from = static_cast<size_t>(place.left - job->bounds->left) * 3;
                CopyMemory(job->row + from, line + from, static_cast<size_t>(place.right - place.left) * 3);
            }
        }
        const LONG y = (job->origin.y + boxY) % canvas.height;
        const bool written = EachSegment(job->origin.x, canvas.width, canvas, [&](LONG x, LONG from, LONG count) {
            return WriteAt(job->file, RowOffset(canvas, y) + x * 3, job->row + from * 3,
                           static_cast<DWORD>(count * 3));
        });
        if (!written) {
            return false;
        }
    }
    return true;
}

bool WriteSpanned(HANDLE file, void* context)
{
    SpanJob* job = static_cast<SpanJob*>(context);
    job->file = file;
    return WriteBitmapFileHeaders(file, job->canvas.width, job->canvas.height) &&
           job->source(job->context, job->canvas.width, job->canvas.height, WriteSpanBand, job) != 0;
}

// The tile style, as strings: Wine paints it only from a string value.
void WriteTileStyle()
{
    StyleValues tile = {};
    for (int i = 0; i < 2; ++i) {
        tile.present[i] = true;
        tile.type[i] = REG_SZ;
        tile.size[i] = 2;
        tile.data[i][0] = i == 0 ? '1' : '0';
    }
    WriteStyleValues(tile);
}

// The bitmap of `bounds`, when one bitmap can hold it.
bool CanvasOf(const RECT& bounds, Canvas* canvas)
{
    canvas->width = bounds.right - bounds.left;
    canvas->height = bounds.bottom - bounds.top;
    if (canvas->width <= 0 || canvas->height <= 0 || canvas->width > kMaxPixelBytes / 3) {
        return false;
    }
    canvas->stride = StrideOf(canvas->width);
    return static_cast<LONGLONG>(canvas->stride) * canvas->height <= kMaxPixelBytes;
}

}  // namespace

int WriteStitchedWallpaper(const char* target, const RECT& bounds, StitchedPart* parts, int count,
                           COLORREF background, bool keepPrevious)
{
    StitchJob job = {target, {}, parts, count, background, keepPrevious};
    if (!CanvasOf(bounds, &job.canvas)) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        parts[i].drawn = false;
    }
    return ReplaceFileAtomically(target, WriteStitched, &job);
}

int WriteSpannedWallpaper(const char* target, const RECT& bounds, const RECT* places, int count,
                          PictureSource source, void* context, COLORREF background)
{
    SpanJob job = {{}, &bounds, places, count, source, context, background, INVALID_HANDLE_VALUE, {}, nullptr, nullptr};
    if (source == nullptr || !CanvasOf(bounds, &job.canvas)) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const RECT& place = places[i];
        if (place.left < bounds.left || place.top < bounds.top || place.right > bounds.right ||
            place.bottom > bounds.bottom || place.left >= place.right || place.top >= place.bottom) {
            return 0;
        }
    }
    job.origin = TilePosition(bounds.left, bounds.top, job.canvas.width, job.canvas.height);
    std::vector<BYTE> rows;
    try {
        rows.assign(static_cast<size_t>(job.canvas.width) * 3 * 2, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    job.row = rows.data();
    job.backgroundRow = rows.data() + static_cast<size_t>(job.canvas.width) * 3;
    FillBackground(job.backgroundRow, job.canvas.width, background);
    return ReplaceFileAtomically(target, WriteSpanned, &job);
}

int ShowStitchedWallpaper(const char* path, int save, const char* keptStyle)
{
    StyleValues before;
    if (!ReadStyleValues(&before)) {
        return SetWallpaper(path, save);
    }
    // Stored for good, the tile style replaces the user's own, which is kept
    // for the next picture of the whole desktop.
    if (save) {
        KeepUserStyle(keptStyle);
    }
    WriteTileStyle();
    const int result = SetWallpaper(path, save);
    // A picture the desktop refused changed nothing, its style included.
    if (!save || result == 0) {
        WriteStyleValues(before);
    }
    return result;
}
