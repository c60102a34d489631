#include "desktop/PictureFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "desktop/DibRows.h"
#include "desktop/Resampler.h"
#include "desktop/ScalingThreads.h"

namespace {

// The output bands in flight, and apart from them the input rows converted
// for them where the DIB's own cannot be read.
constexpr SIZE_T kBandBudgetBytes = 16u << 20;
constexpr SIZE_T kWorkBudgetBytes = 8u << 20;
// Scaled sizes stay well inside int, with room for the arithmetic on them.
constexpr int64_t kLargestScaledSide = INT32_MAX / 4;

// a * b / c rounded, for positive values that fit.
int64_t ScaleRounded(int64_t a, int64_t b, int64_t c)
{
    return (2 * a * b + c) / (2 * c);
}

int64_t FloorHalf(int64_t value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// A 24-bit row of a width that ReadDibLayout or the caller bounds; the
// sizes made of it are reckoned in 64 bits all the same.
SIZE_T RowBytes(int width)
{
    return static_cast<SIZE_T>((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3});
}

// Memory for `count` blocks of `bytes`: freed by the one who asked for it;
// null also when the size does not fit the address space.
BYTE* AllocateBytes(uint64_t count, uint64_t bytes)
{
    if (bytes != 0 && count > (SIZE_MAX / 2) / bytes) {
        return nullptr;
    }
    return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(count * bytes)));
}

void FreeBytes(BYTE* bytes)
{
    if (bytes != nullptr) {
        HeapFree(GetProcessHeap(), 0, bytes);
    }
}

// Each scaling thread may have two bands ready while the sink takes an
// earlier one.
constexpr int kMostThreads = kMostScalingThreads;
constexpr int kMostSlots = 2 * kMostThreads;

// What stays the same for every band of one render.
struct Render {
    DibLayout layout;
    int width;
    int height;
    RECT placed;
    RECT visible;  // the part of `placed` on the monitor
    bool scaled;
    bool inPlace;  // the resampler reads the DIB's own rows, with no converted copy
    double scaleX;
    double scaleY;
    int reachX;
    int reachY;
    SIZE_T outStride;
    SIZE_T inStride;
    int threads;   // 1: every band on the calling thread
    int slots;     // bands that may be rendered and not yet handed over
    int bandRows;
    int workRows;
    BYTE* bands;   // `slots` bands of bandRows rows
    BYTE* works;   // `threads` blocks of workRows converted input rows, unless inPlace
    BYTE* backgroundRow;
};

void PlanBands(Render* r)
{
    const int pictureWidth = r->layout.width;
    const int pictureHeight = r->layout.height;
    const int placedWidth = r->placed.right - r->placed.left;
    const int placedHeight = r->placed.bottom - r->placed.top;
    r->scaled = placedWidth != pictureWidth || placedHeight != pictureHeight;
    r->outStride = RowBytes(r->width);
    r->inStride = RowBytes(pictureWidth);
    const int budgetRows = static_cast<int>(std::max<SIZE_T>(1, kBandBudgetBytes / r->outStride));
    r->threads = 1;
    r->slots = 1;
    if (!r->scaled) {
        r->inPlace = false;
        r->bandRows = std::min(budgetRows, r->height);
        r->workRows = 1;
        return;
    }
    r->inPlace = r->layout.bitCount == 24;
    r->scaleX = static_cast<double>(placedWidth) / pictureWidth;
    r->scaleY = static_cast<double>(placedHeight) / pictureHeight;
    r->reachX = ResampleReach(r->scaleX);
    r->reachY = ResampleReach(r->scaleY);
    // The rows beyond a band that the filter reaches are passed again for
    // the next band: a band of eight times them keeps that cost small, or of
    // four where they are also converted and held for it.
    const int64_t margin = 2 * static_cast<int64_t>(r->reachY) + 2;
    const int64_t leastInputRows = (r->inPlace ? 8 : 4) * margin;
    const int leastBandRows =
        static_cast<int>(std::max(1.0, std::floor(static_cast<double>(leastInputRows - margin) * r->scaleY)));
    int threads = std::max(1, StartScalingThreads());
    double bandRows = std::max<int64_t>(leastBandRows, (static_cast<int64_t>(r->height) + 2 * threads - 1) /
                                                           (2 * threads));
    if (!r->inPlace) {
        // The converted rows of each thread share the work budget.
        const int64_t workRows = std::max<int64_t>(
            static_cast<int64_t>(kWorkBudgetBytes / threads / r->inStride), leastInputRows);
        bandRows = std::min(bandRows, std::floor(static_cast<double>(workRows - margin) * r->scaleY));
    }
    r->bandRows = static_cast<int>(std::max(1.0, std::min<double>({bandRows, static_cast<double>(budgetRows),
                                                                   static_cast<double>(r->height)})));
    const int bandCount = static_cast<int>((static_cast<int64_t>(r->height) + r->bandRows - 1) / r->bandRows);
    r->slots = std::max(1, std::min({2 * threads, budgetRows / r->bandRows, bandCount}));
    threads = std::min(threads, r->slots);
    if (!r->inPlace) {
        // A band of one row still needs its own reach of input rows.
        r->workRows = static_cast<int>(std::min<int64_t>(
            pictureHeight, static_cast<int64_t>(std::ceil(r->bandRows / r->scaleY)) + margin));
        const uint64_t workBytes = static_cast<uint64_t>(r->workRows) * r->inStride;
        threads = static_cast<int>(std::max<uint64_t>(1, std::min<uint64_t>(threads, kWorkBudgetBytes / workBytes)));
    }
    r->threads = threads;
    if (threads == 1) {
        r->slots = 1;
    }
}

// The scaled rows [top, bottom) of the visible part, at `out`; `work` holds
// the converted input rows unless the DIB's own are read.
bool ScaleRows(const Render* r, int top, int bottom, BYTE* out, BYTE* work)
{
    const int canvasTop = top - r->placed.top;
    const int canvasBottom = bottom - r->placed.top;
    const int canvasLeft = r->visible.left - r->placed.left;
    const int canvasRight = r->visible.right - r->placed.left;
    const int firstRow = std::max(0, static_cast<int>(std::floor(canvasTop / r->scaleY)) - r->reachY);
    const int endRow = std::min(r->layout.height,
                                static_cast<int>(std::ceil(canvasBottom / r->scaleY)) + r->reachY);
    const int firstColumn = std::max(0, static_cast<int>(std::floor(canvasLeft / r->scaleX)) - r->reachX);
    const int endColumn = std::min(r->layout.width,
                                   static_cast<int>(std::ceil(canvasRight / r->scaleX)) + r->reachX);
    const int rows = bottom - top;
    const BYTE* block = work;
    int blockStride = static_cast<int>(r->inStride);
    BYTE* outStart = out;
    int outStride = static_cast<int>(r->outStride);
    // Shifts relative to the block keep float precision on large pictures.
    double shiftY = canvasTop - firstRow * r->scaleY;
    if (!r->inPlace) {
        if (endRow - firstRow > r->workRows) {
            return false;
        }
        for (int row = firstRow; row < endRow; ++row) {
            ReadDibRow(r->layout, row, work + static_cast<SIZE_T>(row - firstRow) * r->inStride);
        }
    } else if (r->layout.topDown) {
        block = r->layout.bits + static_cast<SIZE_T>(firstRow) * r->layout.stride;
        blockStride = static_cast<int>(r->layout.stride);
    } else {
        // Stored bottom up, the block is the picture upside down: it is
        // scaled as it is, the shift counted from its bottom, and written
        // from the band's last row upwards.
        block = r->layout.bits + static_cast<SIZE_T>(r->layout.height - endRow) * r->layout.stride;
        blockStride = static_cast<int>(r->layout.stride);
        outStart = out + static_cast<SIZE_T>(rows - 1) * r->outStride;
        outStride = -outStride;
        shiftY = endRow * r->scaleY - canvasBottom;
    }
    return ResampleBlock(block + static_cast<SIZE_T>(firstColumn) * 3, endColumn - firstColumn, endRow - firstRow,
                         blockStride, outStart, canvasRight - canvasLeft, rows, outStride, r->scaleX, r->scaleY,
                         canvasLeft - firstColumn * r->scaleX, shiftY);
}

// Copies the rows [top, bottom) of the visible part at the picture's own size.
void CopyRows(const Render* r, int top, int bottom, BYTE* out, BYTE* work)
{
    const SIZE_T skip = static_cast<SIZE_T>(r->visible.left - r->placed.left) * 3;
    const SIZE_T bytes = static_cast<SIZE_T>(r->visible.right - r->visible.left) * 3;
    for (int y = top; y < bottom; ++y) {
        ReadDibRow(r->layout, y - r->placed.top, work);
        std::memcpy(out + static_cast<SIZE_T>(y - top) * r->outStride, work + skip, bytes);
    }
}

// One band of output rows from `bandTop`, scaled or copied into `band`.
struct BandJob {
    int bandTop;
    int rows;
    BYTE* band;
    bool ok;
};

void RenderBand(const Render* r, BandJob* job, BYTE* work)
{
    for (int y = 0; y < job->rows; ++y) {
        std::memcpy(job->band + static_cast<SIZE_T>(y) * r->outStride, r->backgroundRow, r->outStride);
    }
    const int top = std::max<int>(job->bandTop, r->visible.top);
    const int bottom = std::min<int>(job->bandTop + job->rows, r->visible.bottom);
    job->ok = true;
    if (top < bottom && r->visible.left < r->visible.right) {
        BYTE* out = job->band + static_cast<SIZE_T>(top - job->bandTop) * r->outStride +
                    static_cast<SIZE_T>(r->visible.left) * 3;
        if (!r->scaled) {
            CopyRows(r, top, bottom, out, work);
        } else {
            job->ok = ScaleRows(r, top, bottom, out, work);
        }
    }
}

void PrepareJob(const Render* r, int index, BandJob* job)
{
    job->bandTop = index * r->bandRows;
    job->rows = std::min(r->bandRows, r->height - job->bandTop);
    job->band = r->bands + static_cast<SIZE_T>(index % r->slots) * r->bandRows * r->outStride;
    job->ok = false;
}

// The bands shared by the workers and the calling thread, which hands them
// to the sink in order. A worker takes a free slot, then the next band; so
// band n starts only after band n - slots has been handed over.
struct Pipeline {
    const Render* r;
    int bandCount;
    HANDLE freeSlots;             // a semaphore counting slots not holding a band
    HANDLE done[kMostSlots];      // auto-reset: the slot's band is rendered
    BandJob jobs[kMostSlots];
    volatile LONG next;           // the next band to take
    volatile LONG stop;
};

BYTE* WorkOf(const Render* r, int thread);

void RunWorker(void* context, int thread)
{
    Pipeline* p = static_cast<Pipeline*>(context);
    BYTE* work = WorkOf(p->r, thread);
    for (;;) {
        WaitForSingleObject(p->freeSlots, INFINITE);
        const LONG index = InterlockedIncrement(&p->next) - 1;
        if (index >= p->bandCount || p->stop != 0) {
            return;
        }
        const int slot = index % p->r->slots;
        PrepareJob(p->r, index, &p->jobs[slot]);
        RenderBand(p->r, &p->jobs[slot], work);
        SetEvent(p->done[slot]);
    }
}

BYTE* WorkOf(const Render* r, int thread)
{
    return r->inPlace ? nullptr : r->works + static_cast<SIZE_T>(thread) * r->workRows * r->inStride;
}

// Every band on the calling thread.
bool RenderInTurn(const Render* r, RowBandSink sink, void* context)
{
    for (int index = 0; index * static_cast<int64_t>(r->bandRows) < r->height; ++index) {
        BandJob job;
        PrepareJob(r, index, &job);
        RenderBand(r, &job, WorkOf(r, 0));
        if (!job.ok || !sink(context, job.bandTop, job.rows, job.band, static_cast<int>(r->outStride))) {
            return false;
        }
    }
    return true;
}

// The bands on r->threads scaling threads; false, as RenderInTurn, when a
// band fails or the sink stops, and also when no thread takes the job. Every
// thread has left the job when it returns.
bool RenderOnWorkers(const Render* r, RowBandSink sink, void* context, bool* started)
{
    Pipeline* p = new (std::nothrow) Pipeline();
    if (p == nullptr) {
        return false;
    }
    p->r = r;
    p->bandCount = static_cast<int>((static_cast<int64_t>(r->height) + r->bandRows - 1) / r->bandRows);
    p->freeSlots = CreateSemaphoreA(nullptr, r->slots, r->slots + r->threads, nullptr);
    bool ready = p->freeSlots != nullptr;
    for (int i = 0; i < r->slots; ++i) {
        p->done[i] = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ready = ready && p->done[i] != nullptr;
    }
    const int running = ready ? BeginScalingJob(RunWorker, p, r->threads) : 0;
    *started = running > 0;
    bool ok = running > 0;
    for (int index = 0; ok && index < p->bandCount; ++index) {
        const BandJob& job = p->jobs[index % r->slots];
        WaitForSingleObject(p->done[index % r->slots], INFINITE);
        ok = job.ok && sink(context, job.bandTop, job.rows, job.band, static_cast<int>(r->outStride));
        ReleaseSemaphore(p->freeSlots, 1, nullptr);
    }
    // Workers waiting for a slot are woken to find nothing left to take.
    InterlockedExchange(&p->stop, 1);
    if (running > 0) {
        ReleaseSemaphore(p->freeSlots, running, nullptr);
        EndScalingJob();
    }
    for (int i = 0; i < r->slots; ++i) {
        if (p->done[i] != nullptr) {
            CloseHandle(p->done[i]);
        }
    }
    if (p->freeSlots != nullptr) {
        CloseHandle(p->freeSlots);
    }
    delete p;
    return ok;
}

bool RenderBands(Render* r, COLORREF background, RowBandSink sink, void* context)
{
    for (int x = 0; x < r->width; ++x) {
        r->backgroundRow[3 * x] = GetBValue(background);
        r->backgroundRow[3 * x + 1] = GetGValue(background);
        r->backgroundRow[3 * x + 2] = GetRValue(background);
    }
    if (r->threads > 1) {
        bool started = false;
        const bool ok = RenderOnWorkers(r, sink, context, &started);
        if (started) {
            return ok;
        }
    }
    return RenderInTurn(r, sink, context);
}

}  // namespace

FitMode FitModeOf(int fit)
{
    return fit == kFitFill ? kFitFill : fit == kFitInside ? kFitInside : kFitNone;
}

bool PlacePicture(int pictureWidth, int pictureHeight, int width, int height, FitMode mode, RECT* placed)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    const int64_t pw = pictureWidth;
    const int64_t ph = pictureHeight;
    const int64_t w = width;
    const int64_t h = height;
    // Relatively wider than the monitor: the width decides for fit, the height for fill.
    const bool wider = pw * h >= ph * w;
    int64_t sw = pw;
    int64_t sh = ph;
    if (mode == kFitFill) {
        sw = wider ? ScaleRounded(pw, h, ph) : w;
        sh = wider ? h : ScaleRounded(ph, w, pw);
    } else if (mode == kFitStretch) {
        sw = w;
        sh = h;
    } else if (mode == kFitInside) {
        sw = wider ? w : std::max<int64_t>(1, ScaleRounded(pw, h, ph));
        sh = wider ? std::max<int64_t>(1, ScaleRounded(ph, w, pw)) : h;
    }
    if (sw > kLargestScaledSide || sh > kLargestScaledSide) {
        return false;
    }
    placed->left = static_cast<LONG>(FloorHalf(w - sw));
    placed->top = static_cast<LONG>(FloorHalf(h - sh));
    placed->right = static_cast<LONG>(placed->left + sw);
    placed->bottom = static_cast<LONG>(placed->top + sh);
    return true;
}

int RenderForMonitor(const DibView& picture, int width, int height, FitMode mode, COLORREF background,
                     RowBandSink sink, void* context)
{
    if (sink == nullptr) {
        return 0;
    }
    Render* r = new (std::nothrow) Render();
    if (r == nullptr) {
        return 0;
    }
    int result = 0;
    if (ReadDibLayout(picture, &r->layout) &&
        PlacePicture(r->layout.width, r->layout.height, width, height, mode, &r->placed)) {
        r->width = width;
        r->height = height;
        r->visible.left = std::max<LONG>(0, r->placed.left);
        r->visible.top = std::max<LONG>(0, r->placed.top);
        r->visible.right = std::min<LONG>(width, r->placed.right);
        r->visible.bottom = std::min<LONG>(height, r->placed.bottom);
        PlanBands(r);
        r->bands = AllocateBytes(static_cast<uint64_t>(r->slots) * r->bandRows, r->outStride);
        r->works = r->inPlace ? nullptr : AllocateBytes(static_cast<uint64_t>(r->threads) * r->workRows, r->inStride);
        r->backgroundRow = AllocateBytes(1, r->outStride);
        if (r->bands != nullptr && (r->inPlace || r->works != nullptr) && r->backgroundRow != nullptr) {
            std::memset(r->backgroundRow, 0, r->outStride);
            result = RenderBands(r, background, sink, context) ? 1 : 0;
        }
        FreeBytes(r->bands);
        FreeBytes(r->works);
        FreeBytes(r->backgroundRow);
    }
    delete r;
    return result;
}
