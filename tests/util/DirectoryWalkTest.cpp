/*
 * Runs EnumFiles over small folder trees built for each test and compares what its callback was
 * handed with what was put on disk. The callback receives only folder, name and manager, so the
 * recording callbacks leave their results in globals, which a test clears or fills before it walks
 * and reads afterwards. The later tests call GetWalkedFileStamp from inside a callback, also with
 * a second walk nested in it or running on another thread, and check the answer against the file's
 * own attributes. The path length test runs the walk in a child process and reads Wine's log of
 * its calls.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "util/DirectoryWalk.h"

namespace {

// Entries have the form dir|name. Windows allows no '|' in a file name, so the join shows exactly
// where the walk split the path.
std::vector<std::string> g_seen;
CSusiePluginManager* g_seenManager = nullptr;

// Returns 0 on purpose: the walk counts a file whatever the callback says.
int Record(const char* dir, const char* fileName, CSusiePluginManager* manager)
{
    g_seen.push_back(std::string(dir) + "|" + fileName);
    g_seenManager = manager;
    return 0;
}

// Returns a copy, so a later walk cannot change a result a test still holds. The walk's own count
// is handed out separately, to be checked against the number of callback calls.
std::vector<std::string> Walk(const std::string& dir, const char* list, int depth, int* count)
{
    g_seen.clear();
    *count = EnumFiles(dir.c_str(), list, depth, Record, nullptr);
    return g_seen;
}

// Tests look entries up instead of comparing whole lists, because the order of a directory listing
// is up to the file system.
bool Contains(const std::vector<std::string>& seen, const std::string& entry)
{
    for (const std::string& s : seen) {
        if (s == entry) {
            return true;
        }
    }
    return false;
}

// root\f0.bmp, root\l1\f1.bmp, ... down to root\l1\...\l6\f6.bmp
std::string BuildLevels(const TempDir& root)
{
    std::string dir = root.path;
    WriteBytes(dir + "\\f0.bmp", "0");
    for (int level = 1; level <= 6; ++level) {
        dir += "\\l" + std::to_string(level);
        MakeDir(dir);
        WriteBytes(dir + "\\f" + std::to_string(level) + ".bmp", "x");
    }
    return dir;
}

}  // namespace

TEST(EnumFiles, DepthLimit)
{
    TempDir root("depth");
    BuildLevels(root);
    struct Case {
        int depth;
        int deepestReported;  // f0 .. fN are reported, nothing deeper
    };
    // The start directory is level 1, so depth 2 lists root and l1 and reports f0 and f1. Zero and
    // negative depths set no limit: all seven files, f0 to f6, are expected.
    const Case cases[] = {{1, 0}, {2, 1}, {5, 4}, {0, 6}, {-3, 6}};
    for (const Case& c : cases) {
        int count = 0;
        const std::vector<std::string> seen = Walk(root.path, "bmp;", c.depth, &count);
        EXPECT_EQ(count, c.deepestReported + 1) << "depth " << c.depth;
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.deepestReported + 1)) << "depth " << c.depth;
        std::string dir = root.path;
        for (int level = 0; level <= 6; ++level) {
            if (level > 0) {
                dir += "\\l" + std::to_string(level);
            }
            const std::string entry = dir + "|f" + std::to_string(level) + ".bmp";
            // Checked in both directions: shallow files must be there and deeper ones must not.
            // Together with the size check this also rules out duplicates.
            EXPECT_EQ(Contains(seen, entry), level <= c.deepestReported)
                << "depth " << c.depth << ": " << entry;
        }
    }
}

TEST(EnumFiles, FiltersByExtensionAndNeverReportsDirectories)
{
    TempDir root("filter");
    WriteBytes(root / "a.BMP", "a");
    WriteBytes(root / "b.jpg", "b");
    WriteBytes(root / "README", "c");
    WriteBytes(root / "c.bmp.txt", "d");
    WriteBytes(root / "hidden.bmp", "e");
    SetFileAttributesA((root / "hidden.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    // Two directories whose own names match the filter: one has to be entered for in.bmp, the
    // other is empty. If directories were reported too, the count would be 5 instead of 3.
    MakeDir(root / "pics.bmp");
    WriteBytes(root / "pics.bmp\\in.bmp", "f");
    MakeDir(root / "empty.bmp");

    int count = 0;
    const std::vector<std::string> seen = Walk(root.path, "bmp;", 5, &count);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(Contains(seen, root.path + "|a.BMP"));
    EXPECT_TRUE(Contains(seen, root.path + "|hidden.bmp"));
    EXPECT_TRUE(Contains(seen, root.path + "\\pics.bmp|in.bmp"));

    // The callback receives the manager given to the walk, untouched.
    g_seen.clear();
    // An invented address that is only stored and compared, never dereferenced.
    CSusiePluginManager* marker = reinterpret_cast<CSusiePluginManager*>(0x1234);
    EXPECT_EQ(EnumFiles(root.path.c_str(), "jpg", 1, Record, marker), 1);
    EXPECT_EQ(g_seenManager, marker);
    // Windows refuses to delete a read-only file, so the attribute is taken off before root goes
    // out of scope.
    SetFileAttributesA((root / "hidden.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(EnumFiles, StartDirectoryWithTrailingSeparator)
{
    TempDir root("trail");
    WriteBytes(root / "top.bmp", "t");
    MakeDir(root / "Sub");
    WriteBytes(root / "Sub\\low.bmp", "l");

    int count = 0;
    const std::vector<std::string> seen = Walk(root.path + "\\", "bmp", 5, &count);
    EXPECT_EQ(count, 2);
    // The start directory reaches the callback as it was given, trailing separator included, while
    // the path of Sub is joined without doubling it.
    EXPECT_TRUE(Contains(seen, root.path + "\\|top.bmp"));
    EXPECT_TRUE(Contains(seen, root.path + "\\Sub|low.bmp"));
}

TEST(EnumFiles, UnlistableStartGivesNothing)
{
    TempDir root("missing");
    WriteBytes(root / "file.bmp", "f");
    int count = -1;
    EXPECT_TRUE(Walk(root / "nothere", "bmp;", 5, &count).empty());
    EXPECT_EQ(count, 0);
    // An existing file as the start: its name matches the filter, yet it must not be reported as
    // if it had been found in a folder.
    EXPECT_TRUE(Walk(root / "file.bmp", "bmp;", 5, &count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Walk("", "bmp;", 5, &count).empty());
    EXPECT_EQ(count, 0);
    // Called directly, because Walk takes a std::string, which cannot be made from null, and
    // always passes Record.
    EXPECT_EQ(EnumFiles(nullptr, "bmp;", 5, Record, nullptr), 0);
    EXPECT_EQ(EnumFiles(root.path.c_str(), "bmp;", 5, nullptr, nullptr), 0);
}

TEST(EnumFiles, ShiftJisDirectoryNames)
{
    TempDir root("sjis");
    const std::string hyouji = "\x95\x5C\x8E\xA6";  // 表示
    const std::string hyou = "\x95\x5C";  // 表, whose second byte is 0x5C
    MakeDir(root / hyouji);
    WriteBytes(root / (hyouji + "\\pic.bmp"), "p");
    MakeDir(root / hyou);
    WriteBytes(root / (hyou + "\\in.bmp"), "i");
    MakeDir(root / (hyou + "\\sub"));
    WriteBytes(root / (hyou + "\\sub\\deep.bmp"), "d");
    WriteBytes(root / (hyou + "side.bmp"), "s");  // would be listed by a pattern 表*.*

    int count = 0;
    std::vector<std::string> seen = Walk(root.path, "bmp;", 5, &count);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(Contains(seen, root / hyouji + "|pic.bmp"));
    EXPECT_TRUE(Contains(seen, root / hyou + "|in.bmp"));
    EXPECT_TRUE(Contains(seen, root / hyou + "\\sub|deep.bmp"));
    EXPECT_TRUE(Contains(seen, root.path + "|" + hyou + "side.bmp"));

    // A start directory whose last byte is 0x5C but whose last character is 表.
    seen = Walk(root / hyou, "bmp;", 5, &count);
    // Just the two files inside 表 count. Taking its last byte for a separator would give the
    // pattern 表*.*, which lists the parent folder and finds 表side.bmp there.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(Contains(seen, root / hyou + "|in.bmp"));
    EXPECT_TRUE(Contains(seen, root / hyou + "\\sub|deep.bmp"));
}

TEST(EnumFiles, PathLengthRule)
{
    // A joined path may have 260 characters. The walk enters such a directory,
    // which is empty here, so the probe's platform calls are watched in Wine's
    // relay log. Wine writes it to the standard error it was started
    // with, which the test runner sends to the file WINE_RUN_STDERR names.
    const char* log = std::getenv("WINE_RUN_STDERR");
    // The path must be absolute because Wine's drive Z: stands for the Unix root: /tmp/log becomes
    // Z:\tmp\log.
    ASSERT_TRUE(log != nullptr && log[0] == '/')
        << "run through CTest, which sets WINE_RUN_STDERR for this test";
    std::string logPath = std::string("Z:") + log;
    for (char& c : logPath) {
        if (c == '/') {
            c = '\\';
        }
    }

    TempDir root("len");
    const int L = static_cast<int>(root.path.size());
    // The separator takes one character. With a root of 40, the name has 219 and the joined path
    // 40 + 1 + 219 = 260; tooLong has one more and gives 261.
    const std::string fits(259 - L, 'a');
    const std::string tooLong(260 - L, 'b');
    MakeDir(root / fits);
    const std::wstring wide = L"\\\\?\\" + std::wstring(root.path.begin(), root.path.end()) + L"\\" +
                              std::wstring(tooLong.begin(), tooLong.end());
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << GetLastError();
    WriteBytes(root / "top.bmp", "t");

    const ChildResult probe = RunChild("\"" + TestProgramDir() + "\\walk_probe.exe\" \"" + root.path +
                                           "\" bmp; 5",
                                       {"WINEDEBUG=+relay"});
    // Removed before the assertions, since a failing ASSERT leaves the test at once and would skip
    // it. It needs the same prefixed form as its creation.
    RemoveDirectoryW(wide.c_str());
    ASSERT_TRUE(probe.started);
    EXPECT_EQ(probe.out, root.path + "|top.bmp\r\ncount=1\r\n");

    // Lines such as: Call KERNEL32.FindFirstFileW(0063fbc7 L"C:\\x\\*.*",0063fcd0)
    // The log doubles every backslash of a text argument.
    std::vector<std::string> patterns;
    const std::string relay = ReadBytes(logPath);
    const std::string marker = "Call KERNEL32.FindFirstFileW(";
    for (size_t at = relay.find(marker); at != std::string::npos; at = relay.find(marker, at + 1)) {
        size_t p = relay.find('"', at);
        std::string pattern;
        // Starts behind the opening quote and undoes the doubling: at a backslash it steps on and
        // takes the next character, so C:\\x is read as C:\x.
        for (++p; p < relay.size() && relay[p] != '"'; ++p) {
            if (relay[p] == '\\') {
                ++p;
            }
            pattern += relay[p];
        }
        patterns.push_back(pattern);
    }
    ASSERT_FALSE(patterns.empty()) << "no relay log in " << logPath;
    EXPECT_TRUE(Contains(patterns, root.path + "\\*.*"));
    EXPECT_TRUE(Contains(patterns, root / fits + "\\*.*")) << "the 260-character path was not entered";
    // Entering starts with measuring the joined path, so it must not appear
    // in any call at all.
    std::string joined;
    for (char c : root / tooLong) {
        joined += c;
        if (c == '\\') {
            joined += '\\';
        }
    }
    // The log is searched raw here, so the path was given doubled backslashes. With an opening
    // quote but no closing one, the search also finds the path with something appended, such as a
    // pattern.
    EXPECT_EQ(relay.find("\"" + joined), std::string::npos) << "the 261-character path was entered";
}

namespace {

std::vector<std::string> g_stamps;

std::string StampText(const FileStamp& stamp)
{
    return std::to_string(stamp.size) + "@" + std::to_string(stamp.writeTime);
}

int RecordStamp(const char*, const char* fileName, CSusiePluginManager*)
{
    FileStamp stamp = {};
    g_stamps.push_back(std::string(fileName) + "=" +
                       (GetWalkedFileStamp(&stamp) ? StampText(stamp) : std::string("none")));
    return 0;
}

// Walks a second folder from inside the callback, as a callback may.
std::string g_innerDir;
int RecordStampAroundInnerWalk(const char* dir, const char* fileName, CSusiePluginManager* manager)
{
    // The inner walk has to come first: the outer file's stamp is asked for after it, which shows
    // whether the inner walk replaced or cleared it.
    EnumFiles(g_innerDir.c_str(), "bmp", 1, RecordStamp, manager);
    return RecordStamp(dir, fileName, manager);
}

std::string FileStampText(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return "missing";
    }
    // Each high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    const FileStamp stamp = {(static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                             (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                 data.ftLastWriteTime.dwLowDateTime};
    return StampText(stamp);
}

}  // namespace

TEST(EnumFiles, TheCallbackMayAskForTheListedSizeAndWriteTime)
{
    TempDir root("stamp");
    WriteBytes(root / "small.bmp", "s");
    WriteBytes(root / "large.bmp", std::string(70000, 'l'));
    // A write time of its own, so that two files cannot agree by chance.
    HANDLE file = CreateFileA((root / "large.bmp").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME old = {0x12345678u, 0x01C00000u};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
    CloseHandle(file);
    TempDir inner("stampin");
    WriteBytes(inner / "in.bmp", "inner");
    g_innerDir = inner.path;

    g_stamps.clear();
    EXPECT_EQ(EnumFiles(root.path.c_str(), "bmp", 1, RecordStampAroundInnerWalk, nullptr), 2);
    // A set, because in.bmp is recorded once for each of the two outer files and the order is
    // open: four records become three entries. The inner files do not add to the outer count of 2.
    std::set<std::string> seen(g_stamps.begin(), g_stamps.end());
    // The inner walk's file, and each outer file after the inner walk ended.
    const std::set<std::string> expected = {"in.bmp=" + FileStampText(inner / "in.bmp"),
                                            "small.bmp=" + FileStampText(root / "small.bmp"),
                                            "large.bmp=" + FileStampText(root / "large.bmp")};
    EXPECT_EQ(seen, expected);
    // Compares FileStampText with known numbers, so that a mistake in the helper cannot hide by
    // matching the same mistake in the walk.
    EXPECT_EQ(FileStampText(root / "large.bmp"), "70000@" + std::to_string(0x01C0000012345678ull));

    // Outside a walk there is no stamp: the call returns 0 and must leave the caller's values
    // alone.
    FileStamp untouched = {7, 8};
    EXPECT_EQ(GetWalkedFileStamp(&untouched), 0);
    EXPECT_EQ(StampText(untouched), "7@8");
}

namespace {

// Two walks on two threads, each callback stopping in the middle until the
// other walk is inside its own callback, as a run walks its pictures while
// its plug-ins' folder is walked.
struct CrossedWalk {
    // Each side sets its own event and waits for the other's. Each side also writes only its own
    // stamp, which the test reads after the second thread has ended.
    HANDLE inside[2];
    std::string stamps[2];
};
CrossedWalk g_crossed;

// The side is a template parameter because the callback's signature has no room for it. Both
// callbacks are inside their walks before either asks for its stamp. If walks excluded each other,
// the time limit would end the wait instead of hanging the test.
template <int Side>
int RecordStampWhileTheOtherWalks(const char*, const char* fileName, CSusiePluginManager*)
{
    SetEvent(g_crossed.inside[Side]);
    WaitForSingleObject(g_crossed.inside[1 - Side], 10000);
    FileStamp stamp = {};
    g_crossed.stamps[Side] = std::string(fileName) + "=" + (GetWalkedFileStamp(&stamp) ? StampText(stamp) : "none");
    // The other side may still wait for this one.
    Sleep(50);
    return 0;
}

// The argument is the text of a string owned by the test, which must stay alive until this thread
// ends.
DWORD WINAPI WalkSecondSide(void* dir)
{
    EnumFiles(static_cast<const char*>(dir), "bmp", 1, RecordStampWhileTheOtherWalks<1>, nullptr);
    return 0;
}

}  // namespace

TEST(EnumFiles, WalksOnTwoThreadsEachSeeTheirOwnFilesStamp)
{
    TempDir first("crossone");
    TempDir second("crosstwo");
    WriteBytes(first / "one.bmp", "1");
    WriteBytes(second / "two.bmp", "22");
    for (HANDLE& event : g_crossed.inside) {
        // Manual-reset, so an event stays set for a side that starts waiting late. Both must exist
        // before the thread starts.
        event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    HANDLE thread = CreateThread(nullptr, 0, WalkSecondSide, const_cast<char*>(second.path.c_str()), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EnumFiles(first.path.c_str(), "bmp", 1, RecordStampWhileTheOtherWalks<0>, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    for (HANDLE event : g_crossed.inside) {
        CloseHandle(event);
    }
    EXPECT_EQ(g_crossed.stamps[0], "one.bmp=" + FileStampText(first / "one.bmp"));
    EXPECT_EQ(g_crossed.stamps[1], "two.bmp=" + FileStampText(second / "two.bmp"));
}
