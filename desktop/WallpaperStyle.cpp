#include "desktop/WallpaperStyle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "desktop/DesktopWallpaper.h"
#include "desktop/DibRows.h"
#include "util/AtomicFile.h"
#include "util/MultibyteText.h"

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char* const kStyleNames[] = {"TileWallpaper", "WallpaperStyle"};
const char kKeptHeader[] = "Velmora wallpaper style 1";

bool OpenDesktopKey(HKEY* key)
{
    DWORD disposition = 0;
    char noClass[] = "";
    return RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, noClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key, &disposition) == ERROR_SUCCESS;
}

// The number a value holds, as a string or a DWORD; -1 when missing or none.
long NumberOf(const StyleValues& values, int i)
{
    if (!values.present[i]) {
        return -1;
    }
    if (values.type[i] == REG_DWORD && values.size[i] == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, values.data[i], sizeof number);
        return static_cast<long>(number);
    }
    char text[sizeof values.data[i] + 1] = {};
    std::memcpy(text, values.data[i], values.size[i] < sizeof values.data[i] ? values.size[i] : sizeof values.data[i]);
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return end != text ? number : -1;
}

int PositiveModulo(LONGLONG value, LONG modulus)
{
    const LONGLONG rest = value % modulus;
    return static_cast<int>(rest < 0 ? rest + modulus : rest);
}

// The desktop tiles from screen point (0, 0): the place's pixel (x, y) is the
// picture's (place.left + x, place.top + y), both modulo its size.
int RenderTiled(const DibView& picture, const RECT& place, RowBandSink sink, void* context)
{
    DibLayout* layout = new (std::nothrow) DibLayout();
    if (layout == nullptr) {
        return 0;
    }
    int result = 0;
    const LONG width = place.right - place.left;
    const LONG height = place.bottom - place.top;
    try {
        if (ReadDibLayout(picture, layout) && width > 0 && height > 0) {
            std::vector<BYTE> in(static_cast<size_t>(layout->width) * 3);
            std::vector<BYTE> out((static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3));
            result = 1;
            for (LONG y = 0; y < height && result != 0; ++y) {
                ReadDibRow(*layout, PositiveModulo(static_cast<LONGLONG>(place.top) + y, layout->height), in.data());
                int x0 = PositiveModulo(place.left, layout->width);
                for (LONG x = 0; x < width; ++x) {
                    std::memcpy(&out[static_cast<size_t>(x) * 3], &in[static_cast<size_t>(x0) * 3], 3);
                    x0 = x0 + 1 < layout->width ? x0 + 1 : 0;
                }
                result = sink(context, y, 1, out.data(), static_cast<int>(out.size())) ? 1 : 0;
            }
        }
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    delete layout;
    return result;
}

// The rows of a place, cut from a picture rendered over the bounds.
struct PlaceCut {
    RowBandSink sink;
    void* context;
    LONG left;
    LONG top;
    LONG height;
};

bool CutBand(void* context, int firstRow, int rows, const BYTE* pixels, int stride)
{
    const PlaceCut* cut = static_cast<const PlaceCut*>(context);
    for (int row = 0; row < rows; ++row) {
        const LONG y = firstRow + row - cut->top;
        if (y >= 0 && y < cut->height &&
            !cut->sink(cut->context, y, 1, pixels + static_cast<ptrdiff_t>(row) * stride + cut->left * 3, stride)) {
            return false;
        }
    }
    return true;
}

bool ReadKeptStyle(const char* keptPath, StyleValues* values)
{
    ZeroMemory(values, sizeof *values);
    HANDLE file = CreateFileA(keptPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    char text[1024] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, text, sizeof text - 1, &read, nullptr) != 0;
    CloseHandle(file);
    if (!ok || std::strncmp(text, kKeptHeader, sizeof kKeptHeader - 1) != 0) {
        return false;
    }
    // One line a value that was there: its name, its type and its bytes in hex.
    for (char* line = std::strstr(text, "\r\n"); line != nullptr; line = std::strstr(line, "\r\n")) {
        line += 2;
        for (int i = 0; i < 2; ++i) {
            const size_t nameLength = std::strlen(kStyleNames[i]);
            if (std::strncmp(line, kStyleNames[i], nameLength) != 0 || line[nameLength] != ' ') {
                continue;
            }
            char* at = line + nameLength + 1;
            values->type[i] = std::strtoul(at, &at, 10);
            DWORD size = 0;
            while (size < sizeof values->data[i] && *at == ' ') {
                char* end = at + 1;
                const unsigned long byte = std::strtoul(at + 1, &end, 16);
                if (end != at + 3 || byte > 0xFF) {
                    break;
                }
                values->data[i][size++] = static_cast<BYTE>(byte);
                at = end;
            }
            values->size[i] = size;
            values->present[i] = true;
        }
    }
    return true;
}

bool WriteKept(HANDLE file, void* context)
{
    const StyleValues* values = static_cast<const StyleValues*>(context);
    char text[1024];
    int length = std::snprintf(text, sizeof text, "%s\r\n", kKeptHeader);
    for (int i = 0; i < 2; ++i) {
        if (!values->present[i]) {
            continue;
        }
        length += std::snprintf(text + length, sizeof text - length, "%s %lu", kStyleNames[i],
                                static_cast<unsigned long>(values->type[i]));
        for (DWORD b = 0; b < values->size[i]; ++b) {
            length += std::snprintf(text + length, sizeof text - length, " %02X", values->data[i][b]);
        }
        length += std::snprintf(text + length, sizeof text - length, "\r\n");
    }
    return WriteAll(file, text, static_cast<DWORD>(length));
}

}  // namespace

bool ReadStyleValues(StyleValues* values)
{
    ZeroMemory(values, sizeof *values);
    HKEY key = nullptr;
    if (!OpenDesktopKey(&key)) {
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        values->size[i] = sizeof values->data[i];
        values->present[i] = RegQueryValueExA(key, kStyleNames[i], nullptr, &values->type[i], values->data[i],
                                              &values->size[i]) == ERROR_SUCCESS;
        if (!values->present[i]) {
            values->size[i] = 0;
        }
    }
    RegCloseKey(key);
    return true;
}

void WriteStyleValues(const StyleValues& values)
{
    HKEY key = nullptr;
    if (!OpenDesktopKey(&key)) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (values.present[i]) {
            RegSetValueExA(key, kStyleNames[i], 0, values.type[i], values.data[i], values.size[i]);
        } else {
            RegDeleteValueA(key, kStyleNames[i]);
        }
    }
    RegCloseKey(key);
}

WallpaperStyle StyleOf(const StyleValues& values)
{
    if (NumberOf(values, 0) == 1) {
        return kStyleTile;
    }
    switch (NumberOf(values, 1)) {
    case 2:
        return kStyleStretch;
    case 6:
        return kStyleFit;
    case 10:
        return kStyleFill;
    case 22:
        return kStyleSpan;
    default:
        return kStyleCentre;
    }
}

int RenderInStyle(const DibView& picture, const RECT& place, const RECT& bounds, WallpaperStyle style,
                  COLORREF background, RowBandSink sink, void* context)
{
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    switch (style) {
    case kStyleTile:
        return RenderTiled(picture, place, sink, context);
    case kStyleSpan: {
        PlaceCut cut = {sink, context, place.left - bounds.left, place.top - bounds.top, height};
        return RenderForMonitor(picture, bounds.right - bounds.left, bounds.bottom - bounds.top, kFitFill,
                                background, CutBand, &cut);
    }
    case kStyleStretch:
        return RenderForMonitor(picture, width, height, kFitStretch, background, sink, context);
    case kStyleFit:
        return RenderForMonitor(picture, width, height, kFitInside, background, sink, context);
    case kStyleFill:
        return RenderForMonitor(picture, width, height, kFitFill, background, sink, context);
    case kStyleCentre:
        break;
    }
    return RenderForMonitor(picture, width, height, kFitNone, background, sink, context);
}

int KeepUserStyle(const char* keptPath)
{
    StyleValues values;
    if (keptPath == nullptr || !ReadStyleValues(&values)) {
        return 0;
    }
    // The tile style is the program's own while the file is there; any
    // other is one the user chose since.
    if (GetFileAttributesA(keptPath) != INVALID_FILE_ATTRIBUTES && NumberOf(values, 0) == 1 &&
        NumberOf(values, 1) == 0) {
        return 1;
    }
    return ReplaceFileAtomically(keptPath, WriteKept, &values);
}

int SetWallpaperInUserStyle(const char* path, int save, const char* keptPath)
{
    StyleValues kept;
    StyleValues now;
    if (keptPath == nullptr || !ReadKeptStyle(keptPath, &kept) || !ReadStyleValues(&now)) {
        return SetWallpaper(path, save);
    }
    WriteStyleValues(kept);
    const int result = SetWallpaper(path, save);
    if (save && result != 0) {
        DeleteFileA(keptPath);
    } else {
        WriteStyleValues(now);
    }
    return result;
}
