#include "app/ScreenSizeFilter.h"

#include <windows.h>

#include "susie/FileHead.h"
#include "susie/SusiePluginManager.h"

namespace {

constexpr WORD kBitmapMagic = 0x4D42;  // "BM"

bool IsBitmapHead(const BYTE* head)
{
    BITMAPFILEHEADER file;
    CopyMemory(&file, head, sizeof file);
    return file.bfType == kBitmapMagic;
}

// Reads the information header as far as bfOffBits says it reaches: an
// offset of 14 gives no header (and so size 0 x 0), one below 14 wraps round
// and gives the whole 40 bytes.
SIZE BitmapHeadSize(const BYTE* head)
{
    BITMAPFILEHEADER file;
    CopyMemory(&file, head, sizeof file);
    DWORD infoBytes = file.bfOffBits - static_cast<DWORD>(sizeof file);
    if (infoBytes > sizeof(BITMAPINFOHEADER)) {
        infoBytes = sizeof(BITMAPINFOHEADER);
    }
    BITMAPINFOHEADER info = {};
    CopyMemory(&info, head + sizeof file, infoBytes);
    return SIZE{info.biWidth, info.biHeight};
}

// Asks a plug-in that has accepted the file for the picture's size.
bool PluginPictureSize(const char* path, CSusiePlugin* plugin, SIZE* size)
{
    SusiePictureInfo info = {};
    // A failed call may still have written into the record: neither its size
    // nor its text handle means anything then.
    if (plugin->CallGetPictureInfo(path, 0, 0, &info) != 0) {
        return false;
    }
    ReleasePictureInfo(&info);
    *size = SIZE{info.width, info.height};
    return true;
}

// Reads the file's head once; a bitmap is measured by its header, any other
// picture through the plug-in that `accepting` picks for that head.
template <typename PickPlugin>
bool MeasureFile(const char* path, PickPlugin accepting, SIZE* size)
{
    BYTE head[kSusieHeadSize];
    if (path == nullptr || ReadFileHead(path, head) == 0) {
        return false;
    }
    if (IsBitmapHead(head)) {
        *size = BitmapHeadSize(head);
        return true;
    }
    CSusiePlugin* plugin = accepting(head);
    return plugin != nullptr && PluginPictureSize(path, plugin, size);
}

int SuitsDesktop(bool measured, SIZE picture, int size)
{
    LONG width = 0;
    LONG height = 0;
    GetScreenSize(&width, &height);
    return measured ? SizeSuitsScreen(picture.cx, picture.cy, width, height, size) : 0;
}

}  // namespace

void GetScreenSize(LONG* width, LONG* height)
{
    RECT rect = {};
    GetClientRect(GetDesktopWindow(), &rect);
    *width = rect.right;
    *height = rect.bottom;
}

int SizeSuitsScreen(LONG pictureWidth, LONG pictureHeight, LONG screenWidth, LONG screenHeight, int size)
{
    if (size == 0) {
        return 1;
    }
    if (size == 2) {
        return pictureWidth >= screenWidth && pictureHeight >= screenHeight ? 1 : 0;
    }
    // Before 2 had a meaning, every value but 0 asked for the exact size.
    return pictureWidth == screenWidth && pictureHeight == screenHeight ? 1 : 0;
}

int IsDesktopSize(const char* path, CSusiePlugin* plugin, int size)
{
    SIZE picture = {};
    const bool measured = MeasureFile(
        path,
        [&](const BYTE* head) {
            return plugin != nullptr && plugin->IsSupportedHead(path, head) != 0 ? plugin : nullptr;
        },
        &picture);
    return SuitsDesktop(measured, picture, size);
}

int MatchesDesktopSize(const char* path, CSusiePluginManager* manager, int size)
{
    SIZE picture = {};
    return SuitsDesktop(MeasurePicture(path, manager, &picture) != 0, picture, size);
}

int MeasurePicture(const char* path, CSusiePluginManager* manager, SIZE* size)
{
    const bool measured = MeasureFile(
        path, [&](const BYTE* head) { return manager != nullptr ? manager->FindSupportedHead(path, head) : nullptr; },
        size);
    return measured ? 1 : 0;
}
