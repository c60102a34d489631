// What ごみ箱に移動 may touch: only files below the wallpaper folders, and
// only where the recycle bin takes them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/RecycleRun.h"

// The table pins down the comparison: case and a closing backslash on the folder don't matter,
// ".." is resolved first, and a longer sibling such as Pictures2 is no match. The folder itself,
// with or without a backslash, is not inside, and an empty folder setting holds nothing.
TEST(RecycleRun, OnlyFilesBelowTheWallpaperFolderAreTouched)
{
    OptionData option = {};
    const struct {
        const char* dir;
        const wchar_t* picture;
        int inside;
    } cases[] = {
        {"C:\\Pictures", L"C:\\Pictures\\a.bmp", 1},
        {"C:\\Pictures\\", L"C:\\Pictures\\deep\\er\\a.bmp", 1},
        {"c:\\pictures", L"C:\\PICTURES\\A.BMP", 1},
        {"C:\\Pictures", L"C:\\Pictures2\\a.bmp", 0},
        {"C:\\Pictures", L"C:\\Pictures", 0},
        {"C:\\Pictures", L"C:\\Pictures\\", 0},
        {"C:\\Pictures", L"C:\\Other\\a.bmp", 0},
        {"C:\\Pictures\\..\\Other", L"C:\\Other\\a.bmp", 1},
        {"", L"C:\\Pictures\\a.bmp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        lstrcpyA(option.dir, c.dir);
        EXPECT_EQ(IsInWallpaperFolders(&option, c.picture), c.inside);
    }
    // A relative folder counts from the current directory, the program's.
    char current[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, current), 0u);
    lstrcpyA(option.dir, "pictures");
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, current, -1, wide, MAX_PATH);
    // The current directory ends in a backslash only when it is a drive's root, so one is added
    // just where it is missing.
    const std::wstring base = std::wstring(wide) + (wide[lstrlenW(wide) - 1] == L'\\' ? L"" : L"\\");
    EXPECT_EQ(IsInWallpaperFolders(&option, base + L"pictures\\a.bmp"), 1);
    EXPECT_EQ(IsInWallpaperFolders(&option, base + L"elsewhere\\a.bmp"), 0);
}

// Network paths in both spellings, relative paths and the empty path are refused. The first row
// expects C: to be a fixed drive.
TEST(RecycleRun, TheRecycleBinTakesFilesOnFixedDrivesOnly)
{
    const struct {
        const wchar_t* path;
        int takes;
    } cases[] = {
        {L"C:\\Pictures\\a.bmp", 1},
        {L"\\\\nas\\pictures\\a.bmp", 0},
        {L"\\\\?\\UNC\\nas\\pictures\\a.bmp", 0},
        {L"pictures\\a.bmp", 0},
        {L"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecycleBinTakes(c.path), c.takes);
    }
    // Every drive the system knows, by its type.
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, bit 2 for C:, and letters without a drive are skipped.
        if ((drives & (1u << letter)) == 0) {
            continue;
        }
        const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + letter)) + L":\\";
        SCOPED_TRACE(static_cast<char>('A' + letter));
        // The expected answer comes from the system's own drive type, so the test holds whatever
        // drives the machine has.
        EXPECT_EQ(RecycleBinTakes(root + L"a.bmp"), GetDriveTypeW(root.c_str()) == DRIVE_FIXED ? 1 : 0);
    }
}
