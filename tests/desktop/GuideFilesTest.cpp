// The user's guides name every file the program writes. Runs of every kind
// on the rig's three monitors fill a data folder; each name found there, its
// hexadecimal and numbered parts written as the guides write them, must
// stand in the English guide of the ZIP and in the Japanese one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "app/SetAsideRun.h"
#include "tests/desktop/MonitorRig.h"

namespace {

// `name` with the parts that vary from folder to folder put as the guides
// put them: round-XXXXXXXX.txt, pictures-XXXXXXXX.dat,
// folders-XXXXXXXX.dat, monitor_X_Y_WxH.bmp.
std::string AsTheGuidesWriteIt(const std::string& name)
{
    for (const char* prefix : {"round-", "pictures-", "folders-"}) {
        const size_t length = lstrlenA(prefix);
        if (name.compare(0, length, prefix) == 0 && name.size() > length + 8) {
            return prefix + std::string("XXXXXXXX") + name.substr(length + 8);
        }
    }
    if (name.compare(0, 8, "monitor_") == 0) {
        return "monitor_X_Y_WxH.bmp";
    }
    return name;
}

std::set<std::string> FilesIn(const std::string& dir)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.insert(AsTheGuidesWriteIt(found.cFileName));
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

}  // namespace

// Layout "three": runs with the size filter and the per-monitor class, with
// the stitched bitmap, with one converted picture for the whole desktop, and
// that picture set aside. Each run's pictures are such that it must write
// its files, whatever it draws.
TEST(Guides, NameEveryFileTheRunsWrite)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    MonitorTree tree;
    // Two pictures for each monitor, so that every run has another to show.
    for (const char* tag : {"a", "b"}) {
        const std::string name(tag);
        tree.Marked("wide-" + name + ".bmp", kPrimary, name == "a" ? RGB(200, 0, 0) : RGB(150, 0, 0));
        tree.Marked("above-" + name + ".bmp", kAbove, name == "a" ? RGB(0, 0, 200) : RGB(0, 0, 150));
        WriteBytes(tree.pictures + "\\tall-" + name + ".png",
                   PngBytes(Width(kPortrait), Height(kPortrait), name == "a" ? 0x00C800 : 0x009600));
    }
    {
        const std::string copies = tree.dir / "copies";
        MakeDir(copies);
        StandInClass standIn(copies);
        EXPECT_TRUE(tree.Run(tree.Options(1, 1)).empty());
    }
    EXPECT_TRUE(tree.Run(tree.Options(1, 1)).empty());
    // One picture for the whole desktop, which only the plug-in reads, filled.
    const std::string converted = tree.dir / "converted";
    MakeDir(converted);
    WriteBytes(converted + "\\only.png", PngBytes(300, 200, 0x808000));
    OptionData whole = tree.Options(0, 0, 1, 0);
    lstrcpynA(whole.dir, converted.c_str(), sizeof whole.dir);
    EXPECT_TRUE(tree.Run(whole).empty());
    {
        MessageBoxWatcher watcher;
        SetShownPictureAside(&whole, tree.data.c_str(), 1);
    }

    const std::set<std::string> written = FilesIn(tree.data);
    for (const char* expected : {"convert.bmp", "stitched.bmp", "monitor_X_Y_WxH.bmp", "userstyle.txt", "never.txt",
                                 "monitors.txt", "history.txt", "round-XXXXXXXX.txt", "pictures-XXXXXXXX.dat",
                                 "folders-XXXXXXXX.dat", "plugin-formats.txt", "plugin-calls.dat"}) {
        EXPECT_EQ(written.count(expected), 1u) << "the runs wrote no " << expected;
    }
    const std::string english = ReadBytes(TestProgramDir() + "\\..\\..\\package-docs\\readme.txt");
    const std::string japanese = ReadBytes(VELMORA_JAPANESE_GUIDE);
    ASSERT_FALSE(english.empty());
    ASSERT_FALSE(japanese.empty());
    for (const std::string& name : written) {
        EXPECT_NE(english.find(name), std::string::npos) << "readme.txt does not name " << name;
        EXPECT_NE(japanese.find(name), std::string::npos) << "readme.ja.txt does not name " << name;
    }
}
