// screenshot OUT.png [--window CAPTION [--close]]
// Saves the screen of the desktop it runs in once the desktop, or the named
// window, has been painted; with --close it then closes that window.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tools/ScreenCapture.h"
#include "tools/WindowWait.h"

namespace {

const DWORD kWaitMs = 30000;

int Usage()
{
    std::fprintf(stderr, "usage: screenshot OUT.png [--window CAPTION [--close]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* out = nullptr;
    const char* caption = nullptr;
    bool close = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
            caption = argv[++i];
        } else if (std::strcmp(argv[i], "--close") == 0) {
            close = true;
        } else if (out == nullptr && argv[i][0] != '-') {
            out = argv[i];
        } else {
            return Usage();
        }
    }
    if (out == nullptr || (close && caption == nullptr)) {
        return Usage();
    }

    HWND window = nullptr;
    if (caption != nullptr) {
        window = WaitForShownWindow(caption, kWaitMs);
        if (window == nullptr) {
            std::fprintf(stderr, "screenshot: no window \"%s\" was shown\n", caption);
            return 1;
        }
    } else if (!FinishPainting(GetDesktopWindow(), kWaitMs)) {
        std::fprintf(stderr, "screenshot: the desktop does not answer\n");
        return 1;
    }
    const int saved = SaveScreenAsPng(out);
    if (close) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    if (!saved) {
        std::fprintf(stderr, "screenshot: cannot save the screen as %s\n", out);
        return 1;
    }
    return 0;
}
