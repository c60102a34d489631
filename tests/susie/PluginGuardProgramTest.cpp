// The plug-in guard seen from the built program: plug-ins that hang, and the
// settings dialog after a plug-in faulted.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunLock.h"
#include "resources/ResourceIds.h"
#include "susie/PluginGuard.h"
#include "tests/app/Pictures.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// A hung call costs the guard's bound; the rest of the run far less.
constexpr DWORD kHungRunMs = kPluginCallBoundMs + 60000;

const char kBefore[] = "C:\\before.bmp";

std::string SmallBitmap()
{
    return BitmapHeaders(8, 6, 54, 8 * 3 * 6);
}

// The entry points that the test plug-in at `module` was asked, one a line.
std::string CallsOf(const std::string& module)
{
    return ReadBytes(module + ".calls");
}

// Expects the box that names the plug-ins passed over, and closes it.
void ExpectPassedOver(const SettingsWindow& settings, const std::string& module)
{
    HWND box = nullptr;
    const BoxContents contents = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(contents.caption, "ERROR");
    EXPECT_EQ(contents.owner, settings.dialog);
    EXPECT_NE(contents.text.find(module), std::string::npos) << contents.text;
    Dismiss(box);
}

}  // namespace

TEST(PluginHang, AHangInGetPictureIsGivenUpAndTheProcessEndsWithZero)
{
    InstalledProgram program("hangpicture");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("tdat", program.dir / "spi", "tdat.spi");
    // The bitmap is the wallpaper already, so the picture that hangs is drawn.
    WriteBytes(program.dir / "pictures\\current.bmp", SmallBitmap());
    WriteBytes(program.dir / "pictures\\fault-picture-hang.tdat", FixturePicture(4, 4));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n");
    ShowWallpaper(program.dir / "pictures\\current.bmp");
    RunningProgram run(program.exe);

    // Nothing else could be set, which the run says once the call is given up.
    HWND box = run.WaitForOtherDialog(nullptr, kHungRunMs);
    ASSERT_NE(box, nullptr) << "the run did not go on after the hang";
    EXPECT_EQ(ReadBox(box).text, kNoneSettable);
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

TEST(PluginHang, AHangInDllMainEndsTheProcessWithZero)
{
    // The hung load holds the loader lock, which the rest of the run needs.
    InstalledProgram program("hangattach");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("tdat", program.dir / "spi", "tdat-fault-attach-hang.spi");
    WriteBytes(program.dir / "pictures\\sea.bmp", SmallBitmap());
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n");
    ShowWallpaper(kBefore);
    RunningProgram run(program.exe);
    std::vector<std::string> shown;
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code, kHungRunMs, &shown));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(WallpaperNow(), kBefore);
}

TEST(PluginOwnException, APictureDecodedAfterThePluginCaughtItsOwnExceptionIsSet)
{
    InstalledProgram program("owncatch");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("tdat", program.dir / "spi", "tdat.spi");
    WriteBytes(program.dir / "pictures\\fault-supported-catch fault-picture-catch.tdat", FixturePicture(6, 5));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n");
    ShowWallpaper(kBefore);
    RunningProgram run(program.exe);
    ASSERT_TRUE(EndsQuietly(run));
    EXPECT_EQ(WallpaperNow(), program.dir / "convert.bmp");
    EXPECT_EQ(ReadBytes(program.dir / "convert.bmp").size(), 54u + 20u * 5u);
}

TEST(PluginFaultInTheDialog, TheFaultedModuleIsNamedAndNeverCalledAgain)
{
    InstalledProgram program("dialogfault");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    // It writes down every call and faults in GetPluginInfo.
    const std::string module = program.dir / "spi\\tdat-log-calls-fault-info-access.spi";
    CopyPlugin("tdat", program.dir / "spi", "tdat-log-calls-fault-info-access.spi");
    WriteBytes(program.dir / "pictures\\sea.bmp", SmallBitmap());
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), program.dir / "pictures");
    SetTextOf(settings.Item(IDC_PLUGIN_DIR), program.dir / "spi");

    ShowWallpaper(kBefore);
    PostClick(settings.dialog, IDC_CHANGE_NOW);
    ExpectPassedOver(settings, module);
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
    EXPECT_EQ(CallsOf(module), "GetPluginInfo\n");

    // The list of formats and a second run pass it over, and say so again.
    PostClick(settings.dialog, IDC_FORMATS);
    HWND box = nullptr;
    const BoxContents formats = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(formats.caption, kFormatsCaption);
    EXPECT_EQ(formats.text, "bmp;");
    Dismiss(box);
    ExpectPassedOver(settings, module);
    ShowWallpaper(kBefore);
    PostClick(settings.dialog, IDC_CHANGE_NOW);
    ExpectPassedOver(settings, module);
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
    EXPECT_EQ(CallsOf(module), "GetPluginInfo\n");

    EXPECT_TRUE(settings.StaysOpen());
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

TEST(PluginFaultInTheDialog, ChangeNowWaitsForARunElsewhereWithoutFreezing)
{
    InstalledProgram program("dialogbusy");
    MakeDir(program.dir / "pictures");
    WriteBytes(program.dir / "pictures\\sea.bmp", SmallBitmap());
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), program.dir / "pictures");
    HWND button = settings.Item(IDC_CHANGE_NOW);
    ShowWallpaper(kBefore);

    // A run of another process holds the lock.
    HANDLE lock = CreateMutexA(nullptr, FALSE, kChangeRunMutexName);
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(WaitForSingleObject(lock, kWaitMs), WAIT_OBJECT_0);
    PostClick(settings.dialog, IDC_CHANGE_NOW);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(button); })) << "the button stayed enabled";
    // Waiting, the dialog still answers.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(settings.dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer), 0)
        << "the dialog froze while it waited";
    EXPECT_NE(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "");
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_EQ(WallpaperNow(), kBefore);

    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(button); })) << "the run did not end";
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}
