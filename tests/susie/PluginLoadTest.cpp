/*
 * Loads real test DLLs through CSusiePlugin and CSusiePluginManager and checks under which path
 * they are stored, which files they accept and when they are unloaded. Plug-ins enter a manager
 * through EnumFiles with AddPlugin as its callback, through AddPlugin itself or through Add, and
 * are read back with GetAt in load order. Extra exports of the test DLLs tell how often a plug-in
 * was asked and which bytes it was given. The call counts are running totals, so the order of
 * calls within a test matters.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "susie/SusiePluginManager.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "util/DirectoryWalk.h"

namespace {

typedef int(WINAPI* CallCount)();
typedef void(WINAPI* LastHead)(BYTE* out);

// Returns -1 when the module lacks the export, so that this cannot pass for a plug-in that was
// asked 0 times.
int IsSupportedCalls(CSusiePlugin* plugin)
{
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // types.
    CallCount count = reinterpret_cast<CallCount>(
        reinterpret_cast<void*>(GetProcAddress(plugin->module, "FixtureIsSupportedCalls")));
    return count != nullptr ? count() : -1;
}

std::string HeadSeen(CSusiePlugin* plugin)
{
    LastHead last =
        reinterpret_cast<LastHead>(reinterpret_cast<void*>(GetProcAddress(plugin->module, "FixtureLastHead")));
    BYTE head[kSusieHeadSize] = {};
    if (last != nullptr) {
        last(head);
    }
    // The explicit length keeps zero bytes, which the tests on padding compare.
    return std::string(reinterpret_cast<const char*>(head), sizeof head);
}

}  // namespace

TEST(AddPlugin, JoinsDirectoryAndNameWithOneSeparator)
{
    TempDir dir("join");
    CopyPlugin("filter_png", dir.path, "one.spi");

    for (const std::string& start : {dir.path, dir.path + "\\"}) {
        // A new manager for each spelling, so index 0 is the plug-in of this round.
        CSusiePluginManager manager;
        EXPECT_EQ(EnumFiles(start.c_str(), "spi", 5, AddPlugin, &manager), 1);
        ASSERT_NE(manager.GetAt(0), nullptr) << start;
        EXPECT_STREQ(manager.GetAt(0)->path, (dir / "one.spi").c_str());
        EXPECT_EQ(manager.GetAt(1), nullptr);
    }

    // A drive root, given as "C:\".
    const std::string name = "rwt-root-" + std::to_string(GetCurrentProcessId()) + ".spi";
    CopyPlugin("filter_png", "C:", name);
    {
        CSusiePluginManager manager;
        EXPECT_EQ(AddPlugin("C:\\", name.c_str(), &manager), 1);
        ASSERT_NE(manager.GetAt(0), nullptr);
        EXPECT_EQ(std::string(manager.GetAt(0)->path), "C:\\" + name);
    }
    // The manager had to go out of scope first: Windows does not delete the file of a DLL that is
    // still loaded.
    DeleteFileA(("C:\\" + name).c_str());

    // A directory named 表 ends in the byte 0x5C but needs its separator.
    const std::string kanji = dir / "\x95\x5C";
    MakeDir(kanji);
    CopyPlugin("filter_png", kanji, "k.spi");
    CSusiePluginManager manager;
    EXPECT_EQ(AddPlugin(kanji.c_str(), "k.spi", &manager), 1);
    ASSERT_NE(manager.GetAt(0), nullptr);
    // The path holds 95 5C 5C before "k.spi": the first 5C is the second half of the character,
    // the next one the separator. A check of the last byte alone would take the first for a
    // separator and leave the other out.
    EXPECT_EQ(Hex(manager.GetAt(0)->path), Hex(kanji + "\\k.spi"));
}

TEST(AddPlugin, ReportsModulesThatDoNotLoadAndGoesOn)
{
    TempDir dir("loaderr");
    WriteBytes(dir / "x.spi", "this is no DLL");
    CopyPlugin("filter_png", dir.path, "good.spi");

    CSusiePluginManager manager;
    {
        // The watcher has to exist before the call, because the box is modal and would hold up
        // EnumFiles until something closed it.
        MessageBoxWatcher watcher;
        // The result is 2 although one module fails: it counts the files found, not the plug-ins
        // loaded.
        EXPECT_EQ(EnumFiles(dir.path.c_str(), "spi", 5, AddPlugin, &manager), 2);
        const std::vector<SeenMessageBox> seen = watcher.Seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Plugin - LoadError");
        EXPECT_EQ(seen[0].text, dir / "x.spi");
        EXPECT_TRUE(seen[0].errorIcon);
        EXPECT_FALSE(seen[0].owned);
    }
    ASSERT_NE(manager.GetAt(0), nullptr);
    EXPECT_EQ(std::string(manager.GetAt(0)->path), dir / "good.spi");
    EXPECT_EQ(manager.GetAt(1), nullptr);
}

TEST(AddPlugin, SkipsPathsLongerThan260WithoutMessage)
{
    TempDir dir("longname");
    CopyPlugin("filter_png", dir.path, "p.spi");
    CSusiePluginManager manager;
    MessageBoxWatcher watcher;
    // 259 + "\" + 1 character = 261: it would be cut and name another file.
    const std::string longDir = dir.path + std::string(259 - dir.path.size(), 'd');
    EXPECT_EQ(AddPlugin(longDir.c_str(), "p", &manager), 0);
    // Exactly 260 fits (the file does not exist, so it is reported).
    // The box is modal: it has been seen and closed when AddPlugin returns.
    EXPECT_EQ(AddPlugin(longDir.substr(0, 258).c_str(), "p", &manager), 0);
    const std::vector<SeenMessageBox> seen = watcher.Seen();
    // One box for two calls: 258 + 1 + 1 = 260 characters got as far as a load error, while the
    // path of 261 was dropped silently.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, longDir.substr(0, 258) + "\\p");
    EXPECT_EQ(manager.GetAt(0), nullptr);
}

TEST(CSusiePlugin, LoadResolvesExportsOnce)
{
    CSusiePlugin plugin;
    lstrcpyA(plugin.path, BuiltPlugin("filter_png").c_str());
    ASSERT_EQ(plugin.Load(), 1);
    EXPECT_NE(plugin.getPluginInfo, nullptr);
    EXPECT_NE(plugin.isSupported, nullptr);
    EXPECT_NE(plugin.getPictureInfo, nullptr);
    EXPECT_NE(plugin.getPicture, nullptr);
    const HMODULE first = plugin.module;
    // Load also returns 0 when the module is loaded already, so 0 alone is no sign of failure; the
    // module field tells the two apart.
    EXPECT_EQ(plugin.Load(), 0);
    EXPECT_EQ(plugin.module, first);

    CSusiePlugin noInfo;
    lstrcpyA(noInfo.path, BuiltPlugin("filter_noinfo").c_str());
    ASSERT_EQ(noInfo.Load(), 1);
    // A missing export leaves its pointer null and does not fail the load, so callers must test
    // the pointer before using it.
    EXPECT_EQ(noInfo.getPluginInfo, nullptr);
    EXPECT_NE(noInfo.isSupported, nullptr);

    CSusiePlugin missing;
    lstrcpyA(missing.path, "C:\\no\\such\\plugin.spi");
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_EQ(missing.module, nullptr);
}

TEST(CSusiePlugin, UnloadsItsModuleWhenDeleted)
{
    const std::string path = BuiltPlugin("filter_png");
    {
        CSusiePluginManager manager;
        ASSERT_EQ(manager.Add(path.c_str()), 1);
        // GetModuleHandleA adds no reference, so looking does not keep the module loaded. The
        // later null also needs every other holder in this process to have let go.
        EXPECT_NE(GetModuleHandleA(path.c_str()), nullptr);
        manager.Clear();
        EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
        EXPECT_EQ(manager.GetAt(0), nullptr);
        // Clear leaves the manager usable. This second load is there for the destructor to release
        // at the end of the scope.
        ASSERT_EQ(manager.Add(path.c_str()), 1);
    }
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
}

TEST(CSusiePlugin, ModuleWithDependencyBesideIt)
{
    // The plug-in imports a DLL that only its own directory holds.
    TempDir dir("dep");
    const std::string from = BuiltDependencyDir();
    ASSERT_TRUE(CopyFileA((from + "\\needsdep.spi").c_str(), (dir / "needsdep.spi").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((from + "\\dephelper.dll").c_str(), (dir / "dephelper.dll").c_str(), FALSE));
    WriteBytes(dir / "a.dep", "DEP!data");

    CSusiePluginManager manager;
    // A plain load by full path looks for imports in the program's directory, not beside the
    // plug-in, so success here shows that the plug-in's own directory was searched too.
    ASSERT_EQ(manager.Add((dir / "needsdep.spi").c_str()), 1);
    EXPECT_EQ(manager.FindSupported((dir / "a.dep").c_str()), manager.GetAt(0));
}

TEST(CSusiePluginManager, FindSupported)
{
    TempDir dir("find");
    WriteBytes(dir / "same.dat", "SAME and more");
    WriteBytes(dir / "other.dat", "OTHER");

    CSusiePluginManager manager;
    EXPECT_EQ(manager.GetAt(0), nullptr);
    // With an empty list even a file that exists finds no plug-in.
    EXPECT_EQ(manager.FindSupported((dir / "same.dat").c_str()), nullptr);

    // A module without exports stays in the list but never reads anything.
    ASSERT_EQ(manager.Add(BuiltPlugin("noexports").c_str()), 1);
    ASSERT_EQ(manager.Add(BuiltPlugin("filter_png").c_str()), 1);
    ASSERT_EQ(manager.Add(BuiltPlugin("filter_upper").c_str()), 1);
    CSusiePlugin* none = manager.GetAt(0);
    CSusiePlugin* first = manager.GetAt(1);
    CSusiePlugin* second = manager.GetAt(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(none->isSupported, nullptr);
    EXPECT_EQ(manager.GetAt(3), nullptr);
    EXPECT_EQ(manager.GetAt(-1), nullptr);

    // Both accept the file: the one loaded first wins, the other is not asked.
    EXPECT_EQ(manager.FindSupported((dir / "same.dat").c_str()), first);
    EXPECT_EQ(IsSupportedCalls(first), 1);
    EXPECT_EQ(IsSupportedCalls(second), 0);

    // Neither accepts this file, so both are asked and the totals go from 1 and 0 to 2 and 1. The
    // missing file and the null path below leave them there.
    EXPECT_EQ(manager.FindSupported((dir / "other.dat").c_str()), nullptr);
    EXPECT_EQ(manager.FindSupported((dir / "missing.dat").c_str()), nullptr);
    EXPECT_EQ(manager.FindSupported(nullptr), nullptr);
    EXPECT_EQ(IsSupportedCalls(first), 2);  // not for a file that cannot be opened
    EXPECT_EQ(IsSupportedCalls(second), 1);
}

TEST(CSusiePlugin, FileHeldOpenElsewhereIsReadByNoPlugin)
{
    TempDir dir("locked");
    const std::string file = dir / "held.dat";
    WriteBytes(file, "SAME");
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("filter_png").c_str()), 1);
    CSusiePlugin* plugin = manager.GetAt(0);

    // Share mode 0 shuts out other openers. The second mode lets them read and write, yet the file
    // must still be refused, as happens when the opener itself does not share reading. The cast
    // gives both list elements the same type, which the loop needs.
    for (DWORD share : {0ul, static_cast<unsigned long>(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
        HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(manager.FindSupported(file.c_str()), nullptr) << "share " << share;
        // The handle must be closed before the next round, since a holder with share mode 0 would
        // make the next CreateFileA fail.
        CloseHandle(held);
    }
    EXPECT_EQ(IsSupportedCalls(plugin), 0);
    // The same file is accepted once it is free, so the null results came from the open handle and
    // not from the content.
    EXPECT_EQ(manager.FindSupported(file.c_str()), plugin);
}

TEST(CSusiePlugin, ShortFilesReachIsSupportedZeroPadded)
{
    TempDir dir("short");
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("tdat").c_str()), 1);
    CSusiePlugin* plugin = manager.GetAt(0);

    const std::string content = "TDAT\x01\x02\x03";
    WriteBytes(dir / "short.tdat", content);
    EXPECT_EQ(plugin->IsSupportedFile((dir / "short.tdat").c_str()), 1);
    // The content is 7 bytes long, so 2048 - 7 = 2041 zeros must follow it.
    EXPECT_EQ(HeadSeen(plugin), content + std::string(kSusieHeadSize - content.size(), '\0'));

    WriteBytes(dir / "empty.tdat", "");
    EXPECT_EQ(plugin->IsSupportedFile((dir / "empty.tdat").c_str()), 0);
    // The zeros replace the head of the previous file, which shows that the plug-in was asked
    // about the empty file and refused it itself.
    EXPECT_EQ(HeadSeen(plugin), std::string(kSusieHeadSize, '\0'));

    // A long file: exactly its first 2048 bytes.
    std::string big = "TDAT";
    for (int i = 0; big.size() < 5000; ++i) {
        // The values repeat only after 256 bytes, so a head read from a slightly wrong offset
        // would differ. They include zeros, such as i = 73 with 73 * 7 + 1 = 512, which would
        // expose a copy that stops at a zero byte.
        big += static_cast<char>(i * 7 + 1);
    }
    WriteBytes(dir / "big.tdat", big);
    EXPECT_EQ(plugin->IsSupportedFile((dir / "big.tdat").c_str()), 1);
    EXPECT_EQ(HeadSeen(plugin), big.substr(0, kSusieHeadSize));
}

TEST(SusiePictureInfo, PackedRecordAndReleasedText)
{
    TempDir dir("info");
    FixtureHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, "TDAT", 4);
    header.width = 1024;
    // The negative height must come back with its sign.
    header.height = -768;
    header.bitCount = 8;
    header.flags = kFixtureInfoText;
    WriteBytes(dir / "a.tdat", std::string(reinterpret_cast<const char*>(&header), sizeof header));

    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("tdat").c_str()), 1);
    CSusiePlugin* plugin = manager.GetAt(0);
    SusiePictureInfo info;
    // Zeroed first, so that the reserved bytes checked below show whether the plug-in wrote past
    // its record.
    std::memset(&info, 0, sizeof info);
    plugin->getPictureInfo((dir / "a.tdat").c_str(), 0, 0, &info);
    EXPECT_EQ(info.width, 1024);
    EXPECT_EQ(info.height, -768);
    EXPECT_EQ(info.colorDepth, 8);
    ASSERT_NE(info.hInfo, nullptr);
    EXPECT_EQ(info.reserved[0], 0);  // a packed plug-in writes 26 bytes
    EXPECT_EQ(info.reserved[1], 0);

    // Kept aside because ReleasePictureInfo clears the field, and the handle is needed to see that
    // the memory was really freed.
    const HLOCAL text = info.hInfo;
    ReleasePictureInfo(&info);
    EXPECT_EQ(info.hInfo, nullptr);
    EXPECT_EQ(LocalFlags(text), static_cast<UINT>(LMEM_INVALID_HANDLE));
    ReleasePictureInfo(&info);  // nothing left to free
    ReleasePictureInfo(nullptr);
}
