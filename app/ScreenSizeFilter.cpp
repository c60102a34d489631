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
int BitmapHeadMatchesDesktop(const BYTE* head, int size)
{
    BITMAPFILEHEADER file;
    CopyMemory(&file, head, sizeof file);
    DWORD infoBytes = file.bfOffBits - static_cast<DWORD>(sizeof file);
    if (infoBytes > sizeof(BITMAPINFOHEADER)) {
        infoBytes = sizeof(BITMAPINFOHEADER);
    }
    BITMAPINFOHEADER info = {};
    CopyMemory(&info, head + sizeof file, infoBytes);
    LONG width = 0;
    LONG height = 0;
    GetScreenSize(&width, &height);
    return SizeSuitsScreen(info.biWidth, info.biHeight, width, height, size);
}

// Asks a plug-in that has accepted the file for the picture's size.
int PictureMatchesDesktop(const char* path, CSusiePlugin* plugin, int size)
{
    LONG width = 0;
    LONG height = 0;
    GetScreenSize(&width, &height);
    SusiePictureInfo info = {};
    // A failed call may still have written into the record: neither its size
    // nor its text handle means anything then.
    if (plugin->CallGetPictureInfo(path, 0, 0, &info) != 0) {
        return 0;
    }
    ReleasePictureInfo(&info);
    return SizeSuitsScreen(info.width, info.height, width, height, size);
}

// Reads the file's head once; a bitmap is judged by its header, any other
// picture through the plug-in that `accepting` picks for that head.
template <typename PickPlugin>
int JudgeFile(const char* path, int size, PickPlugin accepting)
{
    BYTE head[kSusieHeadSize];
    if (path == nullptr || ReadFileHead(path, head) == 0) {
        return 0;
    }
    if (IsBitmapHead(head)) {
        return BitmapHeadMatchesDesktop(head, size);
    }
    CSusiePlugin* plugin = accepting(head);
    return plugin != nullptr ? PictureMatchesDesktop(path, plugin, size) : 0;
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
    if (size == 1) {
        return pictureWidth == screenWidth && pictureHeight == screenHeight ? 1 : 0;
    }
    if (size == 2) {
        return pictureWidth >= screenWidth && pictureHeight >= screenHeight ? 1 : 0;
    }
    return 1;
}

int IsDesktopSize(const char* path, CSusiePlugin* plugin, int size)
{
    return JudgeFile(path, size, [&](const BYTE* head) {
        return plugin != nullptr && plugin->IsSupportedHead(path, head) != 0 ? plugin : nullptr;
    });
}

int MatchesDesktopSize(const char* path, CSusiePluginManager* manager, int size)
{
    return JudgeFile(path, size, [&](const BYTE* head) {
        return manager != nullptr ? manager->FindSupportedHead(path, head) : nullptr;
    });
}
