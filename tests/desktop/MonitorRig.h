// The monitor rig's helpers for change runs on several monitors: the layout
// "three" of scripts/monitor-layout, a picture tree with the user's desktop
// put back afterwards, and the stand-in of the desktop-wallpaper class.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/MonitorMemory.h"
#include "desktop/MonitorLayout.h"
#include "tests/app/Pictures.h"
#include "tests/desktop/DesktopStyle.h"
#include "tests/desktop/MonitorPictures.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

// The layout "three": the primary, a portrait monitor on its left reaching
// above it, and one above it.
inline constexpr RECT kPrimary = {0, 0, 1280, 624};
inline constexpr RECT kPortrait = {-768, -400, 0, 624};
inline constexpr RECT kAbove = {0, -400, 1024, 0};
inline constexpr RECT kThreeBounds = {-768, -400, 1280, 624};

inline LONG Width(const RECT& r)
{
    return r.right - r.left;
}

inline LONG Height(const RECT& r)
{
    return r.bottom - r.top;
}

// A picture tree, the shipped decoder and a data folder, with the user's
// wallpaper and style put back afterwards.
struct MonitorTree {
    WallpaperKeeper keeper{CurrentWallpaper()};
    std::string storedBefore = StoredWallpaper();
    StyleKeeper styleKeeper;
    TempDir dir{"monitors"};
    std::string pictures = dir / "pictures";
    std::string plugins = dir / "plugins";
    std::string data = dir / "data";
    std::string stitched = data + "\\stitched.bmp";

    MonitorTree()
    {
        MakeDir(pictures);
        MakeDir(plugins);
        MakeDir(data);
        CopyPlugin("stbimage", plugins, "stbimage.spi");
        SetDesktopValue("TileWallpaper", "0");
        SetDesktopValue("WallpaperStyle", "10");
        ShowWallpaper("C:\\before.bmp");
    }
    std::string Marked(const std::string& name, const RECT& place, COLORREF fill)
    {
        const std::string path = pictures + "\\" + name;
        WriteMarkedBitmap(path, Width(place), Height(place), fill);
        return path;
    }

    OptionData Options(int size, int save = 0, int fit = 0, int eachMonitor = 1, int orientation = 0,
                       int span = 0) const
    {
        OptionData option = {};
        lstrcpynA(option.dir, pictures.c_str(), sizeof option.dir);
        lstrcpynA(option.plugin, plugins.c_str(), sizeof option.plugin);
        option.size = size;
        option.save = save;
        option.fit = fit;
        option.eachMonitor = eachMonitor;
        option.orientation = orientation;
        option.span = span;
        option.noRepeat = 1;
        return option;
    }

    std::vector<SeenMessageBox> Run(const OptionData& option) const
    {
        MessageBoxWatcher watcher;
        EXPECT_EQ(ChangeWallpaper(&option, data.c_str()), 0);
        return watcher.Seen();
    }

    std::vector<ShownPicture> Memory() const
    {
        std::vector<ShownPicture> shown;
        ReadMonitorMemory(data.c_str(), &shown);
        return shown;
    }

    std::string ShownOn(const RECT& place) const
    {
        const std::vector<ShownPicture> shown = Memory();
        const char* picture = PictureShownOn(shown, place);
        return picture != nullptr ? picture : "";
    }
};

inline void ExpectLayout(const std::vector<RECT>& expected)
{
    MonitorLayout layout;
    ASSERT_EQ(ReadMonitorLayout(&layout), static_cast<int>(expected.size())) << "the rig's layout is not in place";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(SameRect(layout.places[i], expected[i])) << "monitor " << i;
    }
}

// The stand-in of the desktop-wallpaper class, registered where Windows
// finds the real one for as long as the object lives: other cases must find
// the class missing.
class StandInClass {
public:
    explicit StandInClass(const std::string& copies) : log_(copies + "\\calls.log")
    {
        const std::string dll = TestProgramDir() + "\\wallpaper-standin.dll";
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (std::string(kClassKey) + "\\InprocServer32").c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                       static_cast<DWORD>(dll.size() + 1));
        RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>("Both"), 5);
        RegCloseKey(key);
        SetEnvironmentVariableA("STANDIN_LOG", log_.c_str());
        SetEnvironmentVariableA("STANDIN_COPIES", copies.c_str());
    }
    ~StandInClass()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kClassKey);
        for (const char* name : {"STANDIN_LOG", "STANDIN_COPIES", "STANDIN_FAIL", "STANDIN_MIRROR"}) {
            SetEnvironmentVariableA(name, nullptr);
        }
    }
    StandInClass(const StandInClass&) = delete;
    StandInClass& operator=(const StandInClass&) = delete;

    // The SetWallpaper lines of the log: "index path copy".
    std::vector<std::string> SetCalls() const
    {
        std::vector<std::string> calls;
        const std::string log = ReadBytes(log_);
        size_t start = 0;
        while (start < log.size()) {
            const size_t end = log.find('\n', start);
            const std::string line = log.substr(start, end - start);
            if (line.compare(0, 13, "SetWallpaper ") == 0) {
                calls.push_back(line.substr(13));
            }
            start = end == std::string::npos ? log.size() : end + 1;
        }
        std::sort(calls.begin(), calls.end());
        return calls;
    }

private:
    static constexpr const char* kClassKey = "CLSID\\{C2CF3110-460E-4fc1-B9D0-8A1C0C9CC4BD}";
    std::string log_;
};
