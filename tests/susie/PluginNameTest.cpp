// Plug-ins whose file names the ANSI code page cannot spell.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "susie/SusiePluginManager.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "tests/util/WideFiles.h"
#include "util/DirectoryWalk.h"

TEST(AddPlugin, APluginPlantedWhereALookAlikeNamePointsIsNeverLoaded)
{
    // In the plug-in folder: ¥..¥x.spi and the folder ..¥ with y.spi in it.
    // Spelled with look-alikes, ¥ becomes '\', so they would name what lies
    // beside the plug-in folder: the planted x.spi, and the whole parent tree.
    TempDir root("plant");
    const std::string spi = root / "spi";
    MakeDir(spi);
    const std::wstring wideSpi = Widen(spi);
    const std::wstring real = wideSpi + L"\\\x00A5..\x00A5x.spi";
    const std::wstring realDir = wideSpi + L"\\..\x00A5";
    MakeDirW(realDir);
    ASSERT_TRUE(CopyFileW(Widen(BuiltPlugin("filter_png")).c_str(), real.c_str(), FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileW(Widen(BuiltPlugin("filter_upper")).c_str(), (realDir + L"\\y.spi").c_str(), FALSE))
        << GetLastError();
    CopyPlugin("filter_semi", root.path, "x.spi");

    MessageBoxWatcher boxes;
    CSusiePluginManager manager;
    EXPECT_EQ(EnumFiles(spi.c_str(), "spi", 5, AddPlugin, &manager), 2);
    std::vector<std::wstring> expected = {real, realDir + L"\\y.spi"};
    for (int i = 0; manager.GetAt(i) != nullptr; ++i) {
        const std::string path = manager.GetAt(i)->path;
        SCOPED_TRACE(path);
        EXPECT_FALSE(SameFile(path, Widen(root / "x.spi")));
        EXPECT_EQ(path.compare(0, spi.size() + 1, spi + "\\"), 0) << "loaded from outside the plug-in folder";
        bool found = false;
        for (std::wstring& e : expected) {
            if (!e.empty() && SameFile(path, e)) {
                found = true;
                e.clear();
            }
        }
        EXPECT_TRUE(found) << "not one of the plug-ins in the folder";
    }
    // Both reached through their short names, each once.
    for (const std::wstring& e : expected) {
        EXPECT_TRUE(e.empty()) << Utf8(e) << " was not loaded";
    }
    EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen().front().text;
}
