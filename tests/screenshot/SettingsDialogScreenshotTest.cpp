// The settings dialog as a user sees it on the first start: the built
// program on a Wine virtual desktop of its own, photographed and closed.
// The picture stays in <build tree>\screenshots for review.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/support/ProgramIcons.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ScreenCapture.h"
#include "tests/tools/VirtualDesktop.h"
#include "tests/tools/WindowWait.h"

namespace {

const char kDesktopName[] = "velmora-screenshot";
const int kDesktopWidth = 1024;
const int kDesktopHeight = 768;
const char kCaption[] = "Velmora - Ver1.01";
const char kDesktopKey[] = "Control Panel\\Desktop";

std::string BuildTreeDir()
{
    std::string dir = TestProgramDir();  // <tree>\tests\screenshot
    for (int level = 0; level < 2; ++level) {
        dir = dir.substr(0, dir.find_last_of('\\'));
    }
    return dir;
}

// No stored wallpaper while the object lives, the value before restored
// afterwards. A virtual desktop paints the stored wallpaper when it starts,
// and Wine's explorer crashes on the header-only bitmaps that other tests
// leave there.
class NoStoredWallpaper {
public:
    NoStoredWallpaper()
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
            return;
        }
        char value[MAX_PATH + 1] = {};
        DWORD size = sizeof value - 1;
        DWORD type = 0;
        had_ = RegQueryValueExA(key, "Wallpaper", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                   ERROR_SUCCESS &&
               type == REG_SZ;
        saved_ = had_ ? value : "";
        cleared_ = RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~NoStoredWallpaper()
    {
        HKEY key = nullptr;
        if (!cleared_ || RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
            return;
        }
        if (had_) {
            RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                           static_cast<DWORD>(saved_.size() + 1));
        } else {
            RegDeleteValueA(key, "Wallpaper");
        }
        RegCloseKey(key);
    }
    NoStoredWallpaper(const NoStoredWallpaper&) = delete;
    NoStoredWallpaper& operator=(const NoStoredWallpaper&) = delete;

    bool cleared() const { return cleared_; }

private:
    bool had_ = false;
    bool cleared_ = false;
    std::string saved_;
};

// The calling thread, and the programs it starts, on the virtual desktop
// until the object goes away.
class OnVirtualDesktop {
public:
    OnVirtualDesktop() : desktop_(EnterVirtualDesktop(kDesktopName, kDesktopWidth, kDesktopHeight, &previous_)) {}
    ~OnVirtualDesktop()
    {
        if (desktop_ != nullptr) {
            SetThreadDesktop(previous_);
            CloseDesktop(desktop_);
        }
    }
    OnVirtualDesktop(const OnVirtualDesktop&) = delete;
    OnVirtualDesktop& operator=(const OnVirtualDesktop&) = delete;

    bool entered() const { return desktop_ != nullptr; }

private:
    HDESK previous_ = nullptr;
    HDESK desktop_;
};

// A program started on the virtual desktop; ended by force if the test
// stops before it has ended by itself.
class Program {
public:
    Program(const std::string& exe, const std::string& dir)
    {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string desktop = kDesktopName;
        startup.lpDesktop = &desktop[0];
        std::string command = "\"" + exe + "\"";
        started_ = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                                  &startup, &process_) != FALSE;
    }
    ~Program()
    {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 255);
                WaitForSingleObject(process_.hProcess, 5000);
            }
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return started_; }

    // True when the program ended within `ms`, with its exit code in *code.
    bool Ended(DWORD ms, DWORD* code) const
    {
        return WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process_.hProcess, code);
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_ = {};
};

BOOL CALLBACK AddLabel(HWND child, LPARAM labels)
{
    char className[16] = {};
    RECT rect = {};
    if (GetClassNameA(child, className, sizeof className) > 0 && lstrcmpiA(className, "Static") == 0 &&
        GetWindowTextLengthA(child) > 0 && IsWindowVisible(child) && GetWindowRect(child, &rect)) {
        reinterpret_cast<std::vector<RECT>*>(labels)->push_back(rect);
    }
    return TRUE;
}

// Screen rectangles of the visible static texts of `dialog`.
std::vector<RECT> LabelsOf(HWND dialog)
{
    std::vector<RECT> labels;
    EnumChildWindows(dialog, AddLabel, reinterpret_cast<LPARAM>(&labels));
    return labels;
}

bool Within(const RECT& rect, int x, int y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The number of dark pixels in `rect`: a label has no border, so its dark
// pixels are the glyphs.
long DarkPixels(const ScreenPicture& picture, const RECT& rect)
{
    long dark = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const unsigned pixel = picture.Pixel(x, y);
            dark += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 96 ? 1 : 0;
        }
    }
    return dark;
}

// True when every pixel outside `frame` (inside it too, with `all`) is the
// colour of the top left corner, which the dialog never covers.
bool PlainDesktop(const ScreenPicture& picture, const RECT& frame, bool all)
{
    const unsigned desktop = picture.Pixel(0, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if ((all || !Within(frame, x, y)) && picture.Pixel(x, y) != desktop) {
                return false;
            }
        }
    }
    return true;
}

// The dialog as it is drawn in full: text in every label on the plain desktop.
bool ShowsTheDialog(const ScreenPicture& picture, const RECT& frame, const std::vector<RECT>& labels)
{
    for (const RECT& label : labels) {
        if (DarkPixels(picture, label) <= 20) {
            return false;
        }
    }
    return PlainDesktop(picture, frame, false);
}

// True when the caption strip of `frame` shows `icon` (`size` pixels square,
// 0xAARRGGBB): each of its opaque pixels as it is, whatever lies under the
// others.
bool CaptionShowsIcon(const ScreenPicture& picture, const RECT& frame, const std::vector<uint32_t>& icon, int size)
{
    const int strip = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    for (int top = frame.top; top + size <= frame.top + strip && top + size <= picture.height; ++top) {
        for (int left = frame.left; left + size <= frame.right && left + size <= picture.width; ++left) {
            bool same = true;
            for (int i = 0; i < size * size && same; ++i) {
                const uint32_t pixel = icon[i];
                same = (pixel >> 24) != 0xFF || picture.Pixel(left + i % size, top + i / size) == (pixel & 0xFFFFFF);
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

TEST(SettingsDialogScreenshot, FirstStartShowsTheDialogOnScreen)
{
    TempDir app("screenshot");
    const std::string exe = app / "Velmora.exe";
    const std::string built = BuildTreeDir() + "\\Velmora.exe";
    ASSERT_TRUE(CopyFileA(built.c_str(), exe.c_str(), FALSE)) << built;
    ASSERT_FALSE(FileExists(app / "option.ini"));
    const std::string shots = BuildTreeDir() + "\\screenshots";
    MakeDir(shots);

    NoStoredWallpaper plainDesktop;
    ASSERT_TRUE(plainDesktop.cleared());
    OnVirtualDesktop desktop;
    ASSERT_TRUE(desktop.entered());
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), kDesktopWidth);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kDesktopHeight);

    Program program(exe, app.path);
    ASSERT_TRUE(program.started());
    HWND dialog = WaitForShownWindow(kCaption, 30000);
    ASSERT_NE(dialog, nullptr) << "no window \"" << kCaption << "\" was shown";
    RECT frame = {};
    ASSERT_TRUE(GetWindowRect(dialog, &frame));
    const std::vector<RECT> labels = LabelsOf(dialog);
    ASSERT_FALSE(labels.empty());
    // The caption's icon is the program's own, at the small-icon size.
    const int iconSize = GetSystemMetrics(SM_CXSMICON);
    const std::vector<uint32_t> icon = ProgramIconPixels(built, IDI_VELMORA, iconSize);
    ASSERT_EQ(icon.size(), static_cast<size_t>(iconSize) * iconSize);
    ScreenPicture shown;
    const bool dialogShown = WaitForSteadyScreen(
        [&](const ScreenPicture& p) { return ShowsTheDialog(p, frame, labels) && CaptionShowsIcon(p, frame, icon, iconSize); },
        30000, &shown);
    ASSERT_TRUE(SavePictureAsPng((shots + "\\settings-dialog.png").c_str(), shown));
    EXPECT_TRUE(dialogShown) << "the screen never showed the whole dialog";
    EXPECT_TRUE(CaptionShowsIcon(shown, frame, icon, iconSize)) << "the caption does not show the program's icon";

    PostMessageA(dialog, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(program.Ended(10000, &exitCode)) << "the program did not end when its dialog was closed";
    EXPECT_EQ(exitCode, 0u);
    ASSERT_TRUE(FinishPainting(GetDesktopWindow(), 10000));
    // The same screen without the dialog, to tell the dialog from the desktop.
    ScreenPicture after;
    const bool dialogGone =
        WaitForSteadyScreen([&](const ScreenPicture& p) { return PlainDesktop(p, frame, true); }, 30000, &after);
    ASSERT_TRUE(SavePictureAsPng((shots + "\\settings-dialog-closed.png").c_str(), after));
    EXPECT_TRUE(dialogGone) << "the desktop was never painted plain again";

    ASSERT_EQ(shown.width, kDesktopWidth);
    ASSERT_EQ(shown.height, kDesktopHeight);
    ASSERT_EQ(after.width, kDesktopWidth);
    ASSERT_EQ(after.height, kDesktopHeight);
    ASSERT_TRUE(frame.left >= 0 && frame.top >= 0 && frame.left < frame.right && frame.top < frame.bottom &&
                frame.right <= kDesktopWidth && frame.bottom <= kDesktopHeight)
        << "the dialog is not on the screen: " << frame.left << "," << frame.top << " - " << frame.right << ","
        << frame.bottom;

    // Inside its frame the picture shows the dialog: many colours (face,
    // fields, text, edges), none of it left once the dialog has gone. Outside
    // the frame the desktop is the same in both pictures.
    std::set<unsigned> colours;
    long changedInside = 0;
    long changedOutside = 0;
    long inside = 0;
    for (int y = 0; y < kDesktopHeight; ++y) {
        for (int x = 0; x < kDesktopWidth; ++x) {
            const bool within = Within(frame, x, y);
            const bool changed = shown.Pixel(x, y) != after.Pixel(x, y);
            if (within) {
                ++inside;
                colours.insert(shown.Pixel(x, y));
                changedInside += changed ? 1 : 0;
            } else {
                changedOutside += changed ? 1 : 0;
            }
        }
    }
    EXPECT_GE(colours.size(), 8u) << "the dialog's area is nearly uniform";
    EXPECT_GT(changedInside, inside / 2) << "the dialog's area looks the same without the dialog";
    EXPECT_EQ(changedOutside, 0) << "pixels outside the dialog changed";

    // Every label shows dark text on the dialog's light face.
    for (const RECT& label : labels) {
        EXPECT_GT(DarkPixels(shown, label), 20) << "no text in the label at " << label.left << "," << label.top;
    }
}
