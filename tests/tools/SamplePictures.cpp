// sample-pictures DIR WIDTH HEIGHT
// Makes a small wallpaper tree under DIR for trying the program: bitmaps,
// one of them WIDTH x HEIGHT, and PNG and JPEG files that only a plug-in
// reads, in folders with Japanese names. Each picture shows its own name, so
// a screenshot tells which one became the wallpaper.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// A name may contain a folder, which must then be listed in kFolders. A width of 0 takes both
// measures from the command line, whatever the height here says.
struct Sample {
    const char* name;  // below DIR
    int width;         // 0: the given width and height
    int height;
    COLORREF top;
    COLORREF bottom;
};

// The names go unconverted to ANSI calls and into the label, so these literals must be in the
// system's ANSI code page to appear as written.
const Sample kSamples[] = {
    {"夕焼け.bmp", 0, 0, RGB(250, 160, 60), RGB(90, 30, 110)},
    {"海\\波.bmp", 640, 480, RGB(40, 150, 220), RGB(10, 40, 90)},
    {"森\\木漏れ日.png", 0, 0, RGB(200, 230, 120), RGB(20, 90, 40)},
    {"森\\夜空.jpg", 0, 0, RGB(20, 30, 80), RGB(0, 0, 10)},
    {"写真\\雪.png", 800, 600, RGB(250, 250, 255), RGB(150, 170, 200)},
    {"写真\\2024\\花火.jpg", 800, 600, RGB(60, 0, 60), RGB(0, 0, 0)},
};

// CreateDirectoryA makes one level at a time, so a parent must stand before its subfolder.
const char* const kFolders[] = {"海", "森", "写真", "写真\\2024"};

// Step 0 gives `from` and step steps - 1 gives `to`. From 40 to 10 in 480 steps, step 240 gives 40
// - 7200 / 479 = 25. A single step divides by 1 instead of 0.
int Blend(int from, int to, int step, int steps)
{
    return from + (to - from) * step / (steps > 1 ? steps - 1 : 1);
}

// Draws the gradient, a few stripes and the label; false when GDI refuses.
bool Paint(const Sample& sample, int width, int height, std::vector<unsigned char>* rgb)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, so row y starts at y * width pixels.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // With 4 bytes a pixel the rows need no padding, which the index arithmetic below relies on.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc != nullptr ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    // Covers a failed device context as well as a failed bitmap, so only the context may need
    // deleting.
    if (bitmap == nullptr) {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
        return false;
    }
    unsigned char* bgrx = static_cast<unsigned char*>(bits);
    for (int y = 0; y < height; ++y) {
        const int r = Blend(GetRValue(sample.top), GetRValue(sample.bottom), y, height);
        const int g = Blend(GetGValue(sample.top), GetGValue(sample.bottom), y, height);
        const int b = Blend(GetBValue(sample.top), GetBValue(sample.bottom), y, height);
        for (int x = 0; x < width; ++x) {
            // Soft diagonal stripes, so that the picture is more than a gradient.
            const int shade = ((x + y) / 40) % 2 == 0 ? 0 : 18;
            unsigned char* pixel = bgrx + (static_cast<size_t>(y) * width + x) * 4;
            // The bytes lie in the order blue, green, red. The sum stops at 255: with shade 18, a
            // value of 250 is above 237 and becomes 255 instead of wrapping round to 12.
            pixel[0] = static_cast<unsigned char>(b > 255 - shade ? 255 : b + shade);
            pixel[1] = static_cast<unsigned char>(g > 255 - shade ? 255 : g + shade);
            pixel[2] = static_cast<unsigned char>(r > 255 - shade ? 255 : r + shade);
        }
    }

    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // A negative size asks for the character height, here a twelfth of the picture: 40 pixels for
    // a height of 480. If no font is made, the text is drawn in the context's default one.
    HFONT font = CreateFontA(-height / 12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH, "ＭＳ Ｐゴシック");
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    char label[300];
    std::snprintf(label, sizeof label, "%s\n%d x %d", sample.name, width, height);
    // White on a dark shadow reads on light and dark pictures alike.
    const int offset = height / 200 + 1;
    // Both edges move by the offset, so the centred text shifts by exactly that much: 480 / 200 +
    // 1 = 3 pixels. The shadow is drawn first and the white text over it.
    RECT shadow = {offset, height / 3 + offset, width + offset, height};
    RECT box = {0, height / 3, width, height};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(30, 30, 30));
    DrawTextA(dc, label, -1, &shadow, DT_CENTER | DT_NOPREFIX);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, label, -1, &box, DT_CENTER | DT_NOPREFIX);
    // GDI may hold drawing calls back, so they must be finished before the pixels are read
    // directly.
    GdiFlush();
    if (font != nullptr) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, oldBitmap);

    // Drops the fourth byte and swaps blue and red, since the stb writers take RGB. This must come
    // before DeleteObject, which frees the memory behind bgrx.
    rgb->resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        (*rgb)[i * 3] = bgrx[i * 4 + 2];
        (*rgb)[i * 3 + 1] = bgrx[i * 4 + 1];
        (*rgb)[i * 3 + 2] = bgrx[i * 4];
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    return true;
}

bool EndsWith(const char* text, const char* end)
{
    const size_t length = std::strlen(text);
    const size_t endLength = std::strlen(end);
    // The length test comes first, so the pointer cannot fall before the start of the text.
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

// The ending, compared with case, picks the format; a name with neither ending is written as a
// bitmap.
bool Write(const std::string& path, const char* name, int width, int height,
           const std::vector<unsigned char>& rgb)
{
    if (EndsWith(name, ".png")) {
        return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
    }
    if (EndsWith(name, ".jpg")) {
        return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), 90) != 0;
    }
    return stbi_write_bmp(path.c_str(), width, height, 3, rgb.data()) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A wrong argument count leaves 0, and atoi gives 0 for text that is no number, so the one
    // check below catches both. After it argv[1] is known to exist.
    const int width = argc == 4 ? std::atoi(argv[2]) : 0;
    const int height = argc == 4 ? std::atoi(argv[3]) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: sample-pictures DIR WIDTH HEIGHT\n");
        return 2;
    }
    const std::string dir = argv[1];
    // A directory that exists already is fine, so the program can run again over an earlier tree.
    if (!CreateDirectoryA(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "sample-pictures: cannot create %s\n", dir.c_str());
        return 1;
    }
    for (const char* folder : kFolders) {
        const std::string path = dir + "\\" + folder;
        if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            std::fprintf(stderr, "sample-pictures: cannot create %s\n", path.c_str());
            return 1;
        }
    }
    for (const Sample& sample : kSamples) {
        const int w = sample.width != 0 ? sample.width : width;
        const int h = sample.width != 0 ? sample.height : height;
        const std::string path = dir + "\\" + sample.name;
        std::vector<unsigned char> rgb;
        // Write runs only if Paint succeeded. The first failure ends the run and leaves the
        // pictures written so far.
        if (!Paint(sample, w, h, &rgb) || !Write(path, sample.name, w, h, rgb)) {
            std::fprintf(stderr, "sample-pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
