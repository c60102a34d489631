#include "desktop/PictureFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "desktop/DibRows.h"
#include "desktop/Resampler.h"

namespace {

// The input rows converted for one band of scaled output.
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

SIZE_T RowBytes(int width)
{
    return (static_cast<SIZE_T>(width) * 3 + 3) & ~static_cast<SIZE_T>(3);
}

// Memory for a band: freed by the one who asked for it.
BYTE* AllocateBytes(SIZE_T bytes)
{
    return static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, bytes));
}

void FreeBytes(BYTE* bytes)
{
    if (bytes != nullptr) {
        HeapFree(GetProcessHeap(), 0, bytes);
    }
}

// What stays the same for every band of one render.
struct Render {
    DibLayout layout;
    int width;
    int height;
    RECT placed;
    RECT visible;  // the part of `placed` on the monitor
    bool scaled;
    double scaleX;
    double scaleY;
    int reachX;
    int reachY;
    SIZE_T outStride;
    SIZE_T inStride;
    int bandRows;
    int workRows;
    BYTE* band;
    BYTE* work;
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
    const int budgetRows = static_cast<int>(std::max<SIZE_T>(1, kWorkBudgetBytes / r->outStride));
    if (!r->scaled) {
        r->bandRows = std::min(budgetRows, r->height);
        r->workRows = 1;
        return;
    }
    r->scaleX = static_cast<double>(placedWidth) / pictureWidth;
    r->scaleY = static_cast<double>(placedHeight) / pictureHeight;
    r->reachX = ResampleReach(r->scaleX);
    r->reachY = ResampleReach(r->scaleY);
    // The rows beyond a band that the filter reaches are converted again
    // for the next band: a block of at least four times them keeps that
    // cost small even where a wide picture leaves few rows for the budget.
    const int64_t margin = 2 * static_cast<int64_t>(r->reachY) + 2;
    int64_t workRows = std::max<int64_t>(static_cast<int64_t>(kWorkBudgetBytes / r->inStride), 4 * margin);
    workRows = std::min<int64_t>(workRows, pictureHeight + margin);
    const double bandRows = std::floor(static_cast<double>(workRows - margin) * r->scaleY);
    r->bandRows = static_cast<int>(std::max(1.0, std::min<double>({bandRows, static_cast<double>(budgetRows),
                                                                     static_cast<double>(r->height)})));
    // A band of one row still needs its own reach of input rows.
    r->workRows = static_cast<int>(
        std::min<int64_t>(pictureHeight, std::max<int64_t>(workRows, static_cast<int64_t>(std::ceil(
                                                                         r->bandRows / r->scaleY)) + margin)));
}

// The scaled rows [top, bottom) of the visible part, at `out`.
bool ScaleRows(Render* r, int top, int bottom, BYTE* out)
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
    if (endRow - firstRow > r->workRows) {
        return false;
    }
    for (int row = firstRow; row < endRow; ++row) {
        ReadDibRow(r->layout, row, r->work + static_cast<SIZE_T>(row - firstRow) * r->inStride);
    }
    // Shifts relative to the block keep float precision on large pictures.
    return ResampleBlock(r->work + static_cast<SIZE_T>(firstColumn) * 3, endColumn - firstColumn, endRow - firstRow,
                         static_cast<int>(r->inStride), out, canvasRight - canvasLeft, bottom - top,
                         static_cast<int>(r->outStride), r->scaleX, r->scaleY, canvasLeft - firstColumn * r->scaleX,
                         canvasTop - firstRow * r->scaleY);
}

// Copies the rows [top, bottom) of the visible part at the picture's own size.
void CopyRows(Render* r, int top, int bottom, BYTE* out)
{
    const SIZE_T skip = static_cast<SIZE_T>(r->visible.left - r->placed.left) * 3;
    const SIZE_T bytes = static_cast<SIZE_T>(r->visible.right - r->visible.left) * 3;
    for (int y = top; y < bottom; ++y) {
        ReadDibRow(r->layout, y - r->placed.top, r->work);
        std::memcpy(out + static_cast<SIZE_T>(y - top) * r->outStride, r->work + skip, bytes);
    }
}

bool RenderBands(Render* r, COLORREF background, RowBandSink sink, void* context)
{
    for (int x = 0; x < r->width; ++x) {
        r->backgroundRow[3 * x] = GetBValue(background);
        r->backgroundRow[3 * x + 1] = GetGValue(background);
        r->backgroundRow[3 * x + 2] = GetRValue(background);
    }
    for (int bandTop = 0; bandTop < r->height; bandTop += r->bandRows) {
        const int rows = std::min(r->bandRows, r->height - bandTop);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(r->band + static_cast<SIZE_T>(y) * r->outStride, r->backgroundRow, r->outStride);
        }
        const int top = std::max<int>(bandTop, r->visible.top);
        const int bottom = std::min<int>(bandTop + rows, r->visible.bottom);
        if (top < bottom && r->visible.left < r->visible.right) {
            BYTE* out = r->band + static_cast<SIZE_T>(top - bandTop) * r->outStride +
                        static_cast<SIZE_T>(r->visible.left) * 3;
            if (!r->scaled) {
                CopyRows(r, top, bottom, out);
            } else if (!ScaleRows(r, top, bottom, out)) {
                return false;
            }
        }
        if (!sink(context, bandTop, rows, r->band, static_cast<int>(r->outStride))) {
            return false;
        }
    }
    return true;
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
        r->band = AllocateBytes(static_cast<SIZE_T>(r->bandRows) * r->outStride);
        r->work = AllocateBytes(static_cast<SIZE_T>(r->workRows) * r->inStride);
        r->backgroundRow = AllocateBytes(r->outStride);
        if (r->band != nullptr && r->work != nullptr && r->backgroundRow != nullptr) {
            std::memset(r->backgroundRow, 0, r->outStride);
            result = RenderBands(r, background, sink, context) ? 1 : 0;
        }
        FreeBytes(r->band);
        FreeBytes(r->work);
        FreeBytes(r->backgroundRow);
    }
    delete r;
    return result;
}
