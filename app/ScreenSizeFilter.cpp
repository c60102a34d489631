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

// The size in a record that a plug-in's GetPictureInfo returned `result` for.
bool RecordedSize(int result, SusiePictureInfo* info, SIZE* size)
{
    // A failed call may still have written into the record: neither its size
    // nor its text handle means anything then.
    if (result != 0) {
        return false;
    }
    ReleasePictureInfo(info);
    *size = SIZE{info->width, info->height};
    return true;
}

// Asks a plug-in that has accepted the file for the picture's size.
bool PluginPictureSize(const char* path, CSusiePlugin* plugin, SIZE* size)
{
    SusiePictureInfo info = {};
    return RecordedSize(plugin->CallGetPictureInfo(path, 0, 0, &info), &info, size);
}

// Reads the file's head once; a bitmap is measured by its header, any other
// picture through `measure`, given that head.
template <typename MeasureHead>
bool MeasureFile(const char* path, MeasureHead measure, SIZE* size)
{
    BYTE head[kSusieHeadSize];
    if (path == nullptr || ReadFileHead(path, head) == 0) {
        return false;
    }
    if (IsBitmapHead(head)) {
        *size = BitmapHeadSize(head);
        return true;
    }
    return measure(head);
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

int OrientationSuitsScreen(LONG pictureWidth, LONG pictureHeight, LONG screenWidth, LONG screenHeight)
{
    const LONG width = pictureWidth < 0 ? -pictureWidth : pictureWidth;
    const LONG height = pictureHeight < 0 ? -pictureHeight : pictureHeight;
    if (width == height) {
        return 1;
    }
    return (height > width) == (screenHeight > screenWidth) ? 1 : 0;
}

int PictureSuitsScreen(SIZE picture, SIZE screen, int size, int orientation)
{
    if (SizeSuitsScreen(picture.cx, picture.cy, screen.cx, screen.cy, size) == 0) {
        return 0;
    }
    return orientation == 0 ? 1 : OrientationSuitsScreen(picture.cx, picture.cy, screen.cx, screen.cy);
}

int IsDesktopSize(const char* path, CSusiePlugin* plugin, int size)
{
    SIZE picture = {};
    const bool measured = MeasureFile(
        path,
        [&](const BYTE* head) {
            return plugin != nullptr && plugin->IsSupportedHead(path, head) != 0 &&
                   PluginPictureSize(path, plugin, &picture);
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
    PictureAnswer answer;
    if (LearnPicture(path, manager, &answer) == 0 || !answer.measured) {
        return 0;
    }
    *size = answer.size;
    return 1;
}

int LearnPicture(const char* path, CSusiePluginManager* manager, PictureAnswer* answer)
{
    BYTE head[kSusieHeadSize];
    if (path == nullptr || ReadFileHead(path, head) == 0) {
        return 0;
    }
    *answer = PictureAnswer{false, nullptr, false, SIZE{}};
    if (IsBitmapHead(head)) {
        answer->bitmap = true;
        answer->measured = true;
        answer->size = BitmapHeadSize(head);
        return 1;
    }
    // The plug-ins are asked for the head and the picture's size in one go.
    if (manager != nullptr) {
        SusiePictureInfo info = {};
        int result = -1;
        answer->plugin = manager->FindSupportedHeadWithInfo(path, head, &info, &result);
        answer->measured = answer->plugin != nullptr && RecordedSize(result, &info, &answer->size);
    }
    return 1;
}
