// The plug-in guard seen from the built program: plug-ins that hang, and the
// settings dialog after a plug-in faulted.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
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
const char kPassedOverEarlier[] =
    "次のプラグインは前回までの起動で処理中にプログラムごと異常終了させたため、使用しませんでした\r\n";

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

// The test plug-in's event `prefix`-PID of the process `id` (see "late" in
// tests/plugins/TdatPlugin.cpp), made by whichever side asks first.
HANDLE FixtureEvent(const char* prefix, DWORD id)
{
    const std::string name = prefix + std::string("-") + std::to_string(id);
    return CreateEventA(nullptr, TRUE, FALSE, name.c_str());
}

// Asks the dialog for its list of formats and expects `list` in its box,
// which it closes.
void ExpectFormats(const SettingsWindow& settings, const std::string& list)
{
    PostClick(settings.dialog, IDC_FORMATS);
    HWND box = nullptr;
    const BoxContents formats = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(formats.caption, kFormatsCaption);
    EXPECT_EQ(formats.text, list);
    Dismiss(box);
}

// Starts the program, which must end with `expected` within `boundMs`,
// showing no box and leaving the wallpaper as it was.
void ExpectEndWithoutChange(const std::string& exe, DWORD expected, DWORD boundMs)
{
    const std::string before = WallpaperNow();
    RunningProgram run(exe);
    std::vector<std::string> shown;
    DWORD code = expected + 1;
    ASSERT_TRUE(run.WaitForExit(&code, boundMs, &shown));
    EXPECT_EQ(code, expected);
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(WallpaperNow(), before);
}

// A program in a folder of its own with pictures\ and spi\, and option.ini
// naming them with `more` keys.
struct PluginProgram {
    PluginProgram(const char* tag, const std::string& more) : program(tag)
    {
        MakeDir(program.dir / "pictures");
        MakeDir(program.dir / "spi");
        WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n" + more);
    }
    std::string Pictures(const std::string& name) const { return program.dir / ("pictures\\" + name); }
    std::string Plugin(const std::string& name) const { return program.dir / ("spi\\" + name); }
    InstalledProgram program;
};

}  // namespace

TEST(PluginHang, AGetPictureGivenUpThatReturnsLateHarmsNothing)
{
    InstalledProgram program("hangpicture");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("tdat", program.dir / "spi", "tdat.spi");
    // The bitmap is the wallpaper already, so the picture that hangs is drawn.
    WriteBytes(program.dir / "pictures\\current.bmp", SmallBitmap());
    WriteBytes(program.dir / "pictures\\fault-picture-late.tdat", FixturePicture(4, 4));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n");
    ShowWallpaper(program.dir / "pictures\\current.bmp");
    RunningProgram run(program.exe);
    HANDLE go = FixtureEvent("VelmoraFixtureLate", run.Id());
    HANDLE written = FixtureEvent("VelmoraFixtureWritten", run.Id());

    // Nothing else could be set, which the run says once the call is given up.
    HWND box = run.WaitForOtherDialog(nullptr, kHungRunMs);
    ASSERT_NE(box, nullptr) << "the run did not go on after the hang";
    EXPECT_EQ(ReadBox(box).text, kNoneSettable);
    // Then the call returns and writes its handles, while the box is shown.
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(written, kWaitMs), WAIT_OBJECT_0);
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    CloseHandle(go);
    CloseHandle(written);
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
    ExpectEndWithoutChange(program.exe, 0, kHungRunMs);

    // The process ended in that load: the next start passes the module over.
    RunningProgram next(program.exe);
    ASSERT_TRUE(EndsQuietly(next));
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
}

TEST(PluginHang, AHangInDllMainWhileTheRunWalksEndsTheProcessWithZero)
{
    // The first run keeps the formats its plug-in makes; the second loads
    // the plug-ins while it walks, and one of them hangs there.
    PluginProgram tree("hangwalk", "");
    CopyPlugin("tdat", tree.program.dir / "spi", "tdat.spi");
    WriteBytes(tree.Pictures("sea.tdat"), FixturePicture(4, 4));
    const std::string converted = tree.program.dir / "convert.bmp";
    ShowWallpaper(kBefore);
    {
        RunningProgram first(tree.program.exe);
        ASSERT_TRUE(EndsQuietly(first));
    }
    ASSERT_EQ(WallpaperNow(), converted);
    ASSERT_TRUE(FileExists(tree.program.dir / "plugin-formats.txt"));
    CopyPlugin("tdat", tree.program.dir / "spi", "tdat-fault-attach-hang.spi");
    ShowWallpaper(kBefore);
    ExpectEndWithoutChange(tree.program.exe, 0, kHungRunMs);

    RunningProgram next(tree.program.exe);
    ASSERT_TRUE(EndsQuietly(next));
    EXPECT_EQ(WallpaperNow(), converted);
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

    // The list of formats and a second run pass it over without naming it
    // again: the next box is the second list's.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            ShowWallpaper(kBefore);
            Click(settings.dialog, IDC_CHANGE_NOW);
            EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
        }
        ASSERT_NO_FATAL_FAILURE(ExpectFormats(settings, "bmp;"));
    }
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

TEST(PluginThreads, AModuleThatHangsOrFaultsWhenThreadsStartOrEndCostsNothing)
{
    // Filling the screen from a large picture scales it on several threads,
    // which must all be running before the module is loaded, and stay. The
    // module is loaded by the run's own thread while the loader thread idles.
    for (const char* command : {"threadattach-hang", "threadattach-access", "threaddetach-hang",
                                "threaddetach-access"}) {
        SCOPED_TRACE(command);
        PluginProgram run("threads", "fit=1\r\n");
        const std::string name = std::string("tdat-log-threads-fault-") + command + ".spi";
        CopyPlugin("tdat", run.program.dir / "spi", name);
        WriteBytes(run.Pictures("large.tdat"), FixturePicture(1280, 960));
        ShowWallpaper(kBefore);
        RunningProgram started(run.program.exe);
        ASSERT_TRUE(EndsQuietly(started));
        EXPECT_EQ(WallpaperNow(), run.program.dir / "convert.bmp");
        EXPECT_EQ(ReadBytes(run.program.dir / "convert.bmp").size(), 54u + 1024u * 3u * 768u);
        // A fault there is the loader's to catch, and would pass unseen.
        const std::string threads = run.Plugin(name) + ".threads";
        EXPECT_FALSE(FileExists(threads)) << ReadBytes(threads);
    }
}

TEST(PluginThreads, AProcessWithAFaultedModuleEndsWithoutRunningItsDllMainAgain)
{
    // The module faults while the formats are listed and stays loaded; at
    // the end of the process its DllMain would hang or fault.
    for (const char* command : {"detach-hang", "detach-access"}) {
        SCOPED_TRACE(command);
        PluginProgram run("detach", "");
        CopyPlugin("tdat", run.program.dir / "spi", std::string("tdat-fault-info-access-fault-") + command + ".spi");
        WriteBytes(run.Pictures("sea.bmp"), SmallBitmap());
        ShowWallpaper(kBefore);
        RunningProgram started(run.program.exe);
        ASSERT_TRUE(EndsQuietly(started));
        EXPECT_EQ(WallpaperNow(), run.Pictures("sea.bmp"));
    }
}

TEST(PluginCrash, AModuleThatEndedTheProcessIsPassedOverForThreeStartsAndNamed)
{
    // Its C++ exception ends the process while the formats are listed, every
    // time it is loaded; the other plug-in reads the picture.
    PluginProgram run("crash", "");
    const std::string thrower = run.Plugin("tdat-fault-info-throw.spi");
    CopyPlugin("tdat", run.program.dir / "spi", "tdat-fault-info-throw.spi");
    CopyPlugin("tdat", run.program.dir / "spi", "tdat.spi");
    WriteBytes(run.Pictures("sea.tdat"), FixturePicture(6, 5));
    const auto expectDeath = [&] {
        ShowWallpaper(kBefore);
        ExpectEndWithoutChange(run.program.exe, 3, kWaitMs);
    };
    const auto expectChange = [&](const std::string& arguments) {
        ShowWallpaper(kBefore);
        RunningProgram started(run.program.exe, arguments);
        ASSERT_TRUE(EndsQuietly(started));
        EXPECT_EQ(WallpaperNow(), run.program.dir / "convert.bmp");
    };
    expectDeath();
    // As the companion starts every change.
    expectChange("/change");
    {
        // The dialog names it once, whichever button passes it over.
        SettingsWindow settings(run.program);
        ASSERT_NE(settings.dialog, nullptr);
        for (int round = 0; round < 2; ++round) {
            ASSERT_NO_FATAL_FAILURE(ExpectFormats(settings, "bmp;tdat;"));
            if (round == 0) {
                HWND box = nullptr;
                const BoxContents named = WaitForBox(settings, &box);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(named.text.find(kPassedOverEarlier), 0u) << named.text;
                EXPECT_NE(named.text.find(thrower), std::string::npos) << named.text;
                Dismiss(box);
            }
        }
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
    expectChange("");
    // After the third start it is tried again.
    expectDeath();
}

TEST(PluginCrash, ACallInProgressInAProcessThatStillRunsIsNoCrash)
{
    // One process is inside GetPicture while another starts and loads the
    // same plug-in: it finds that call in the record, and the process alive.
    PluginProgram run("inprogress", "");
    const std::string module = run.Plugin("tdat-log-calls.spi");
    CopyPlugin("tdat", run.program.dir / "spi", "tdat-log-calls.spi");
    WriteBytes(run.Pictures("fault-picture-late.tdat"), FixturePicture(6, 5));
    ShowWallpaper(kBefore);
    RunningProgram first(run.program.exe);
    HANDLE go = FixtureEvent("VelmoraFixtureLate", first.Id());
    ASSERT_TRUE(WaitUntil([&] { return CallsOf(module).find("GetPicture") != std::string::npos; }));
    {
        SettingsWindow settings(run.program);
        ASSERT_NE(settings.dialog, nullptr);
        // The next box after the formats is the second list's, not a name.
        for (int round = 0; round < 2; ++round) {
            ASSERT_NO_FATAL_FAILURE(ExpectFormats(settings, "bmp;tdat;"));
        }
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
    SetEvent(go);
    ASSERT_TRUE(EndsQuietly(first));
    EXPECT_EQ(WallpaperNow(), run.program.dir / "convert.bmp");
    CloseHandle(go);
}

namespace {

// plugin-calls.dat as the program lays it out: the calls of 16 threads,
// then 16 modules that ended a start, with the starts each is passed over.
struct RecordedCrash {
    LONG startsLeft;
    char module[261];
};
struct CallRecordFile {
    char magic[8];
    struct {
        LONG owner;
        FILETIME created;
        LONG inCall;
        char module[261];
    } slots[16];
    RecordedCrash crashes[16];
};

}  // namespace

TEST(PluginCrash, ADamagedRecordIsStartedAnew)
{
    // Only the plug-in reads the picture: a start that passes it over lists
    // nothing. A count the program writes (1) passes it over once; a count it
    // never writes is damage, and the record starts anew.
    struct Case {
        LONG startsLeft;
        bool passedOver;
    };
    for (const Case& c : {Case{1, true}, Case{4, false}, Case{0x7FFFFFFF, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.startsLeft);
        PluginProgram run("damagedrecord", "");
        CopyPlugin("tdat", run.program.dir / "spi", "tdat.spi");
        WriteBytes(run.Pictures("sea.tdat"), FixturePicture(6, 5));
        const std::string record = run.program.dir / "plugin-calls.dat";
        ShowWallpaper(kBefore);
        {
            RunningProgram first(run.program.exe);
            ASSERT_TRUE(EndsQuietly(first));
        }
        std::string bytes = ReadBytes(record);
        ASSERT_EQ(bytes.size(), sizeof(CallRecordFile));
        CallRecordFile file;
        memcpy(&file, bytes.data(), sizeof file);
        file.crashes[5].startsLeft = c.startsLeft;
        lstrcpyA(file.crashes[5].module, run.Plugin("tdat.spi").c_str());
        WriteBytes(record, std::string(reinterpret_cast<const char*>(&file), sizeof file));

        ShowWallpaper(kBefore);
        RunningProgram next(run.program.exe);
        if (c.passedOver) {
            HWND box = next.WaitForOtherDialog(nullptr);
            ASSERT_NE(box, nullptr) << "the plug-in was not passed over";
            EXPECT_EQ(ReadBox(box).text, kNoneListed);
            PostClick(box, IDOK);
            DWORD code = 1;
            ASSERT_TRUE(next.WaitForExit(&code));
        } else {
            ASSERT_TRUE(EndsQuietly(next));
            EXPECT_EQ(WallpaperNow(), run.program.dir / "convert.bmp");
        }
        bytes = ReadBytes(record);
        ASSERT_EQ(bytes.size(), sizeof(CallRecordFile));
        memcpy(&file, bytes.data(), sizeof file);
        EXPECT_EQ(file.crashes[5].startsLeft, 0);
    }
}

namespace {

const char kEndedInPlugin[] = "次のプラグインが処理中にプログラムごと異常終了させたため、処理を中止しました\r\n";
const char kPassedOverNow[] = "次のプラグインは処理中に異常終了したか応答しなくなったため、使用しませんでした\r\n";

// The dialog of a program whose plug-ins are `spi\tdat.spi` and one that
// misbehaves as `name` says, with the folders typed in.
struct FaultyDialog {
    FaultyDialog(const char* tag, const std::string& name) : tree(tag, ""), module(tree.Plugin(name))
    {
        CopyPlugin("tdat", tree.program.dir / "spi", "tdat.spi");
        CopyPlugin("tdat", tree.program.dir / "spi", name);
        WriteBytes(tree.Pictures("sea.tdat"), FixturePicture(6, 5));
        // A first start, which opens the dialog without Shift.
        DeleteFileA(tree.program.IniPath().c_str());
        settings = std::make_unique<SettingsWindow>(tree.program);
        if (settings->dialog != nullptr) {
            SetTextOf(settings->Item(IDC_WALLPAPER_DIR), tree.program.dir / "pictures");
            SetTextOf(settings->Item(IDC_PLUGIN_DIR), tree.program.dir / "spi");
        }
    }
    PluginProgram tree;
    std::string module;
    std::unique_ptr<SettingsWindow> settings;
};

// Expects the box that the dialog shows next, within `ms`: owned by it,
// starting with `start` and naming `module`; closes it.
void ExpectNamed(const SettingsWindow& settings, const char* start, const std::string& module, DWORD ms)
{
    HWND box = settings.run->WaitForOtherDialog(settings.dialog, ms);
    ASSERT_NE(box, nullptr) << "no message box";
    const BoxContents named = ReadBox(box);
    EXPECT_EQ(named.owner, settings.dialog);
    EXPECT_EQ(named.caption, "ERROR");
    EXPECT_EQ(named.text.find(start), 0u) << named.text;
    EXPECT_NE(named.text.find(module), std::string::npos) << named.text;
    Dismiss(box);
}

}  // namespace

TEST(PluginFaultInTheDialog, APluginThatEndsItsProcessTakesOnlyTheDialogsChild)
{
    // The plug-in ends the process in GetPluginInfo, which both commands
    // call, or hangs while it loads, which ends the process after the
    // guard's bound; the dialog says so, names it once, and both commands
    // then go on without it. Faults the guard stops end no process and are
    // named as passed over, as before.
    struct Case {
        const char* fault;
        int first;
        const char* named;
    };
    for (const Case& c : {Case{"info-throw", IDC_FORMATS, kEndedInPlugin}, Case{"info-throw", IDC_CHANGE_NOW, kEndedInPlugin},
                          Case{"info-exit", IDC_CHANGE_NOW, kEndedInPlugin}, Case{"info-abort", IDC_FORMATS, kEndedInPlugin},
                          Case{"attach-hang", IDC_FORMATS, kEndedInPlugin},
                          Case{"info-overflow", IDC_CHANGE_NOW, kPassedOverNow}}) {
        SCOPED_TRACE(std::string(c.fault) + (c.first == IDC_FORMATS ? " formats first" : " change first"));
        FaultyDialog faulty("dialogchild", std::string("tdat-log-calls-fault-") + c.fault + ".spi");
        SettingsWindow& settings = *faulty.settings;
        ASSERT_NE(settings.dialog, nullptr);
        ShowWallpaper(kBefore);
        PostClick(settings.dialog, c.first);
        // A hang costs the guard's bound first.
        ASSERT_NO_FATAL_FAILURE(ExpectNamed(settings, c.named, faulty.module, kHungRunMs));
        ASSERT_TRUE(settings.StaysOpen()) << "the dialog went with its plug-in";

        ShowWallpaper(kBefore);
        Click(settings.dialog, IDC_CHANGE_NOW);
        EXPECT_EQ(WallpaperNow(), faulty.tree.program.dir / "convert.bmp");
        // Named once: the next box is the list's.
        ASSERT_NO_FATAL_FAILURE(ExpectFormats(settings, "bmp;tdat;"));
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_CHANGE_NOW)));
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_FORMATS)));
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
}

TEST(PluginFaultInTheDialog, AModuleThatFaultsInDllMainFailsToLoadInTheChildAlone)
{
    // Its load fails (the loader takes the fault), which the child says in
    // the loader's box; the dialog goes on, and each command tries it again.
    FaultyDialog faulty("dialogattach", "tdat-fault-attach-access.spi");
    SettingsWindow& settings = *faulty.settings;
    ASSERT_NE(settings.dialog, nullptr);
    for (int command : {IDC_FORMATS, IDC_CHANGE_NOW}) {
        SCOPED_TRACE(command);
        ShowWallpaper(kBefore);
        PostClick(settings.dialog, command);
        HWND box = nullptr;
        const BoxContents error = WaitForBox(settings, &box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(error.caption, "Plugin - LoadError");
        EXPECT_EQ(error.text, faulty.module);
        Dismiss(box);
        if (command == IDC_FORMATS) {
            const BoxContents list = WaitForBox(settings, &box);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(list.text, "bmp;tdat;");
            Dismiss(box);
        }
        ASSERT_TRUE(settings.StaysOpen());
    }
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(settings.Item(IDC_CHANGE_NOW)); }));
    EXPECT_EQ(WallpaperNow(), faulty.tree.program.dir / "convert.bmp");
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

TEST(PluginFaultInTheDialog, TheDialogAnswersWhileItsChildWaitsInAPlugin)
{
    // The plug-in's GetPluginInfo waits for an event of the child's own
    // until the test sets it: meanwhile the dialog is drawn and answers,
    // with both plug-in commands greyed.
    for (int command : {IDC_FORMATS, IDC_CHANGE_NOW}) {
        SCOPED_TRACE(command);
        FaultyDialog faulty("dialoglate", "tdat-log-calls-fault-info-late.spi");
        SettingsWindow& settings = *faulty.settings;
        ASSERT_NE(settings.dialog, nullptr);
        ShowWallpaper(kBefore);
        PostClick(settings.dialog, command);
        const DWORD child = settings.run->WaitForChild();
        ASSERT_NE(child, 0u) << "no child process";
        HANDLE go = FixtureEvent("VelmoraFixtureLate", child);
        ASSERT_TRUE(WaitUntil([&] { return CallsOf(faulty.module).find("GetPluginInfo") != std::string::npos; }));
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(settings.dialog, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &answer), 0)
            << "the dialog froze while its child ran";
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_CHANGE_NOW)));
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_FORMATS)));
        SetEvent(go);
        if (command == IDC_FORMATS) {
            HWND box = nullptr;
            const BoxContents list = WaitForBox(settings, &box);
            ASSERT_NE(box, nullptr);
            // Both plug-ins, the one that waited included.
            EXPECT_EQ(list.text, "bmp;tdat;tdat;");
            Dismiss(box);
        }
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(settings.Item(IDC_CHANGE_NOW)); }));
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_FORMATS)));
        if (command == IDC_CHANGE_NOW) {
            EXPECT_EQ(WallpaperNow(), faulty.tree.program.dir / "convert.bmp");
        }
        CloseHandle(go);
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
}

TEST(PluginFaultInTheDialog, AChildEndedOutsideAPluginIsSaidWithItsExitCode)
{
    // Ended by hand (as from the task manager) while it shows its message
    // about the missing wallpaper folder.
    FaultyDialog faulty("dialogkilled", "tdat-log-calls.spi");
    SettingsWindow& settings = *faulty.settings;
    ASSERT_NE(settings.dialog, nullptr);
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), "");
    PostClick(settings.dialog, IDC_CHANGE_NOW);
    HWND box = nullptr;
    const BoxContents shown = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(shown.text, kNoDirectory);
    DWORD child = 0;
    GetWindowThreadProcessId(box, &child);
    ASSERT_NE(child, settings.run->Id()) << "the run's box is the dialog's own";
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(TerminateProcess(process, 9));
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(process);
    const BoxContents ended = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ended.owner, settings.dialog);
    EXPECT_EQ(ended.text, "壁紙の変更が途中で終了しました(終了コード 0x00000009)");
    Dismiss(box);
    EXPECT_TRUE(settings.StaysOpen());
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(settings.Item(IDC_CHANGE_NOW)); }));
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}
