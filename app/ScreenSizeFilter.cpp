#include "app/ScreenSizeFilter.h"

#include <windows.h>

#include "susie/FileHead.h"
#include "susie/SusiePluginManager.h"

namespace {

constexpr WORD kBitmapMagic = 0x4D42;  // "BM"

void GetDesktopSize(LONG* width, LONG* height)
{
    RECT rect = {};
    GetClientRect(GetDesktopWindow(), &rect);
    *width = rect.right;
    *height = rect.bottom;
}

bool IsBitmapHead(const BYTE* head)
{
    BITMAPFILEHEADER file;
    CopyMemory(&file, head, sizeof file);
    return file.bfType == kBitmapMagic;
}

// Reads the information header as far as bfOffBits says it reaches: an
// offset of 14 gives no header (and so size 0 x 0), one below 14 wraps round
// and gives the whole 40 bytes.
int BitmapHeadMatchesDesktop(const BYTE* head)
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
    GetDesktopSize(&width, &height);
    return (info.biWidth == width && info.biHeight == height) ? 1 : 0;
}

// Asks a plug-in that has accepted the file for the picture's size.
int PictureMatchesDesktop(const char* path, CSusiePlugin* plugin)
{
    LONG width = 0;
    LONG height = 0;
    GetDesktopSize(&width, &height);
    SusiePictureInfo info = {};
    // A failed call may still have written into the record: neither its size
    // nor its text handle means anything then.
    if (plugin->CallGetPictureInfo(path, 0, 0, &info) != 0) {
        return 0;
    }
    ReleasePictureInfo(&info);
    return (info.width == width && info.height == height) ? 1 : 0;
}

// Reads the file's head once; a bitmap is judged by its header, any other
// picture through the plug-in that `accepting` picks for that head.
template <typename PickPlugin>
int JudgeFile(const char* path, PickPlugin accepting)
{
    BYTE head[kSusieHeadSize];
    if (path == nullptr || ReadFileHead(path, head) == 0) {
        return 0;
    }
    if (IsBitmapHead(head)) {
        return BitmapHeadMatchesDesktop(head);
    }
    CSusiePlugin* plugin = accepting(head);
    return plugin != nullptr ? PictureMatchesDesktop(path, plugin) : 0;
}

}  // namespace

int IsDesktopSize(const char* path, CSusiePlugin* plugin)
{
    return JudgeFile(path, [&](const BYTE* head) {
        return plugin != nullptr && plugin->IsSupportedHead(path, head) != 0 ? plugin : nullptr;
    });
}

int MatchesDesktopSize(const char* path, CSusiePluginManager* manager)
{
    return JudgeFile(path, [&](const BYTE* head) {
        return manager != nullptr ? manager->FindSupportedHead(path, head) : nullptr;
    });
}
