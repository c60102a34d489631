#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "susie/ExtensionList.h"
#include "susie/SusiePluginManager.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

struct Built {
    int result;
    std::string list;
};

// Loads the plug-ins in the given order and builds the list the way the
// callers do: into a buffer that holds "bmp;" and zeros.
Built Build(const std::vector<std::string>& plugins)
{
    CSusiePluginManager manager;
    for (const std::string& name : plugins) {
        EXPECT_EQ(manager.Add(BuiltPlugin(name).c_str()), 1) << name;
    }
    char list[261] = "bmp;";
    Built built;
    built.result = MakeExtensionList(list, &manager);
    built.list = list;
    return built;
}

}  // namespace

TEST(MakeExtensionList, Contributions)
{
    struct Case {
        std::vector<std::string> plugins;
        std::string list;
    };
    const std::string x126(126, 'x');
    const Case cases[] = {
        {{}, "bmp;"},
        {{"filter_upper", "filter_png"}, "bmp;jpg;jpeg;png;"},  // *.JPG;*.JPEG then *.png
        {{"filter_semi"}, "bmp;gif;"},  // already ends in ';'
        {{"filter_bare"}, "bmp;tga;"},
        {{"filter_all"}, "bmp;;"},  // *.* leaves a lone ';'
        {{"filter_space"}, "bmp;my pic;"},
        {{"filter_targz"}, "bmp;targz;"},  // every dot goes
        {{"filter_sjis"}, "bmp;\x83\x41;\x95\x5C;"},  // ア keeps its 0x41, 表 its 0x5C
        {{"filter_png", "filter_png"}, "bmp;png;png;"},  // nothing is merged
        {{"filter_noinfo", "filter_png"}, "bmp;png;"},  // no GetPluginInfo, no contribution
        {{"noexports", "filter_png"}, "bmp;png;"},
        {{"filter_127"}, "bmp;" + x126 + ";"},
    };
    for (const Case& c : cases) {
        const Built built = Build(c.plugins);
        EXPECT_EQ(built.result, 1) << c.list;
        EXPECT_EQ(Hex(built.list), Hex(c.list));
    }
}

TEST(MakeExtensionList, BudgetEdge)
{
    // Two 127-character contributions leave a budget of 3 (257 - 254):
    // "a;" (2) still fits and fills the list to 260 characters, "ab;" (3) does not.
    const std::string x126(126, 'x');
    const std::string full = "bmp;" + x126 + ";" + x126 + ";";

    Built fits = Build({"filter_127", "filter_127", "filter_a"});
    EXPECT_EQ(fits.result, 1);
    EXPECT_EQ(fits.list, full + "a;");
    EXPECT_EQ(fits.list.size(), 260u);

    Built over = Build({"filter_127", "filter_127", "filter_ab", "filter_a"});
    EXPECT_EQ(over.result, 0);
    EXPECT_EQ(over.list, full);  // later plug-ins are left out too
}

TEST(MakeExtensionList, EveryFilterOfAPlugin)
{
    struct Case {
        std::vector<std::string> plugins;
        int result;
        std::string list;
    };
    const std::string x126(126, 'x');
    const std::string full = "bmp;" + x126 + ";" + x126 + ";";
    std::string endless = "bmp;";
    for (int i = 0; i < 128; ++i) {
        endless += "x;";  // 256 characters of them fill the list to 260
    }
    const Case cases[] = {
        // Each filter is a contribution of its own; the text left with the answer 0 is not one.
        {{"filters_zero", "filter_png"}, 1, "bmp;png;jpg;jpeg;gif;png;"},
        {{"filters_empty", "filter_png"}, 1, "bmp;tga;png;"},
        // The first filter counts without an answer, as it did when it was the only one read.
        {{"filters_silent"}, 1, "bmp;png;"},
        // A plug-in whose list never ends fills the budget and ends the build.
        {{"filters_endless", "filter_png"}, 0, endless},
        // Within one plug-in, "a;" fits the last 3 characters and "ab;" ends the build.
        {{"filter_127", "filter_127", "filters_a_ab", "filter_png"}, 0, full + "a;"},
        {{"stbimage", "filter_png"}, 1, "bmp;png;jpg;jpeg;jpe;jfif;gif;tga;psd;png;"},
    };
    for (const Case& c : cases) {
        const Built built = Build(c.plugins);
        EXPECT_EQ(built.result, c.result) << c.list;
        EXPECT_EQ(built.list, c.list);
    }
    EXPECT_EQ(endless.size(), 260u);
}

TEST(MakeExtensionList, APluginThatCrashesInGetPluginInfoContributesNothing)
{
    // tdat.spi faults on command when its own name says so.
    TempDir dir("crashinfo");
    CopyPlugin("tdat", dir.path, "tdat-fault-info-access.spi");
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add((dir / "tdat-fault-info-access.spi").c_str()), 1);
    ASSERT_EQ(manager.Add(BuiltPlugin("filter_png").c_str()), 1);
    char list[261] = "bmp;";
    EXPECT_EQ(MakeExtensionList(list, &manager), 1);
    EXPECT_STREQ(list, "bmp;png;");
    EXPECT_EQ(manager.GetAt(0)->faulted, 1);
}

TEST(MakeExtensionList, NullList)
{
    CSusiePluginManager manager;
    EXPECT_EQ(MakeExtensionList(nullptr, &manager), 0);
    char list[261];
    std::memset(list, 'z', sizeof list);
    EXPECT_EQ(MakeExtensionList(list, &manager), 1);
    EXPECT_STREQ(list, "bmp;");
}
