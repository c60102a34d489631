// The settings dialog's change-now while a run of another process holds the
// run lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/RunLock.h"
#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/TestFiles.h"

// Escape or the close box while the change waits for its turn closes the
// dialog at once and calls the change off: the program ends without taking
// the lock, and the wallpaper stays as it was once the lock is free.
TEST(ChangeNowWaiting, ClosingTheDialogCallsTheChangeOff)
{
    const char kBefore[] = "C:\\before.bmp";
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Escape");
        InstalledProgram program(closeBox ? "closewait" : "escapewait");
        MakeDir(program.dir / "pictures");
        WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        SetTextOf(settings.Item(IDC_WALLPAPER_DIR), program.dir / "pictures");
        HWND button = settings.Item(IDC_CHANGE_NOW);
        ShowWallpaper(kBefore);

        HANDLE lock = CreateMutexA(nullptr, FALSE, kChangeRunMutexName);
        ASSERT_NE(lock, nullptr);
        ASSERT_EQ(WaitForSingleObject(lock, kWaitMs), WAIT_OBJECT_0);
        PostClick(settings.dialog, IDC_CHANGE_NOW);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(button); })) << "the change did not start waiting";
        if (closeBox) {
            PostMessageA(settings.dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            PostMessageA(settings.Item(IDC_WALLPAPER_DIR), WM_KEYDOWN, VK_ESCAPE, 0);
        }
        DWORD code = 1;
        const bool ended = settings.run->WaitForExit(&code, kWaitMs / 2);
        ReleaseMutex(lock);
        CloseHandle(lock);
        EXPECT_TRUE(ended) << "the program waited on for its turn";
        if (!ended) {
            settings.run->WaitForExit(&code);
        }
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(WallpaperNow(), kBefore);
    }
}
