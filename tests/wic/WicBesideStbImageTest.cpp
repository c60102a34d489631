// wic.spi in the package's plug-in folder together with stbimage.spi.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "susie/ExtensionList.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "tests/wic/PluginCalls.h"
#include "tests/wic/TestPictures.h"

namespace {

// "*.png;*.jpg" as the host's list holds it: "png;jpg;".
std::vector<std::string> FilterExtensions(const std::string& filter)
{
    std::vector<std::string> extensions;
    std::string current;
    // The added semicolon closes the last extension. A filter that already ends in one would
    // therefore yield an empty extension at the end.
    for (const char c : filter + ";") {
        if (c == ';') {
            extensions.push_back(current);
            current.clear();
        } else if (c != '*' && c != '.') {
            current += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return extensions;
}

std::string FileName(const char* path)
{
    const std::string text = path;
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    return text.substr(text.find_last_of('\\') + 1);
}

}  // namespace

// Decodes the same file with both plug-ins and compares them with each other, not with the source
// picture, so what JPEG itself loses does not count. The lossless cases have to agree exactly.
TEST(WicBesideStbImage, DecodesPngAndJpegAsStbImageDoes)
{
    SpiModule wic(BuiltPlugin("wic"));
    SpiModule stb(BuiltPlugin("stbimage"));
    TempDir dir("wic-stb");
    const Picture asymmetric = AsymmetricPicture(37, 23);
    // Twelve blocks, so that each of the twelve colours occurs once.
    const Picture blocks = BlockPicture(4, 3, 16);
    struct Case {
        const char* name;
        std::string bytes;
        int tolerance;  // the decoders may upsample subsampled JPEG chroma differently
    };
    const Case cases[] = {
        {"stb.png", StbPng(asymmetric), 0},
        {"grey.png", StbPng(asymmetric, 1), 0},
        {"wic.png", EncodeWithWic(GUID_ContainerFormatPng, asymmetric), 0},
        {"stb.jpg", StbJpeg(blocks), 4},
        {"wic.jpg", EncodeWithWic(GUID_ContainerFormatJpeg, GradientPicture(64, 48)), 8},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        Picture fromWic;
        Picture fromStb;
        ASSERT_EQ(wic.Decode(dir / c.name, 0, &fromWic), 0) << c.name;
        ASSERT_EQ(stb.Decode(dir / c.name, 0, &fromStb), 0) << c.name;
        // The sizes are asserted first because the loop below indexes both pixel lists with the
        // count of one of them.
        ASSERT_EQ(fromWic.width, fromStb.width) << c.name;
        ASSERT_EQ(fromWic.height, fromStb.height) << c.name;
        int largest = 0;
        for (size_t index = 0; index < fromStb.pixels.size(); ++index) {
            for (int shift = 0; shift < 24; shift += 8) {
                // Both channel values become int before the subtraction, so that a difference
                // below zero stays a small negative number.
                const int difference = static_cast<int>(fromWic.pixels[index] >> shift & 0xFF) -
                                       static_cast<int>(fromStb.pixels[index] >> shift & 0xFF);
                largest = std::max(largest, std::abs(difference));
            }
        }
        EXPECT_LE(largest, c.tolerance) << c.name;
        std::cout << c.name << ": largest difference " << largest << "\n";
    }
}

// First adds up the filters of both plug-ins, then has the host's own code build its list from
// them and checks that list in both directions.
TEST(WicBesideStbImage, ExtensionListOfBothFitsAndIsComplete)
{
    // Every filter either plug-in offers, whether the host reads the first
    // of each or all of them: together they must fit the host's list.
    std::vector<std::string> firstExtensions;
    // The host's list starts out with "bmp", which neither plug-in has to offer.
    std::vector<std::string> allExtensions = {"bmp"};
    size_t everyFilterCharacters = 4;  // "bmp;"
    for (const char* name : {"stbimage", "wic"}) {
        SpiModule plugin(BuiltPlugin(name));
        const std::vector<std::string> infos = plugin.Infos();
        ASSERT_FALSE(infos.empty()) << name;
        // The texts alternate between filter and description, so a step of two visits the filters.
        for (size_t index = 0; index < infos.size(); index += 2) {
            const std::vector<std::string> extensions = FilterExtensions(infos[index]);
            allExtensions.insert(allExtensions.end(), extensions.begin(), extensions.end());
            if (index == 0) {
                firstExtensions.insert(firstExtensions.end(), extensions.begin(), extensions.end());
            }
            for (const std::string& extension : extensions) {
                // One more for the semicolon: "png;jpg;" takes 8 characters.
                everyFilterCharacters += extension.size() + 1;
            }
        }
    }
    EXPECT_LE(everyFilterCharacters, 260u - 60u) << "room is left for further plug-ins";

    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(BuiltPlugin("stbimage").c_str()), 1);
    ASSERT_EQ(manager.Add(BuiltPlugin("wic").c_str()), 1);
    // Room for 260 characters and the terminating zero.
    char list[261] = "bmp;";
    EXPECT_EQ(MakeExtensionList(list, &manager), 1) << list;
    const std::string built = list;
    EXPECT_LE(built.size(), 260u);
    EXPECT_EQ(built.substr(0, 4), "bmp;");
    std::cout << "extension list: " << built << "\n";
    // The final semicolon is cut off, as FilterExtensions adds its own; otherwise an empty
    // extension would appear that no plug-in offers.
    const std::vector<std::string> listed = FilterExtensions(built.substr(0, built.size() - 1));
    // Just the first filter of each plug-in is required in the list, since a host may read no
    // further. The loop after this one accepts what any of their filters offers, but nothing else
    // besides "bmp".
    for (const std::string& extension : firstExtensions) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), extension), listed.end()) << extension;
    }
    for (const std::string& extension : listed) {
        EXPECT_NE(std::find(allExtensions.begin(), allExtensions.end(), extension), allExtensions.end())
            << extension << " comes from neither plug-in";
    }
}

// The order matters because both plug-ins accept PNG: which of them FindSupported returns shows
// who takes precedence. TIFF then shows that files still reach the second one.
TEST(WicBesideStbImage, PluginFolderLoadsStbImageFirst)
{
    TempDir dir("wic-order");
    MakeDir(dir / "plugins");
    // Copied in the other order, so that the walk does not merely follow
    // the order of creation.
    CopyPlugin("wic", dir / "plugins", "wic.spi");
    CopyPlugin("stbimage", dir / "plugins", "stbimage.spi");
    char list[261] = "bmp;";
    // Declared after `dir`, so the manager is destroyed before the folder its plug-ins were copied
    // to.
    std::unique_ptr<CSusiePluginManager> manager(LoadPluginTree((dir / "plugins").c_str(), list));
    ASSERT_NE(manager, nullptr);
    // Both entries are asserted before their paths are read below.
    ASSERT_NE(manager->GetAt(0), nullptr);
    ASSERT_NE(manager->GetAt(1), nullptr);
    std::cout << "walk order: " << FileName(manager->GetAt(0)->path) << ", " << FileName(manager->GetAt(1)->path)
              << "\n";
    EXPECT_EQ(FileName(manager->GetAt(0)->path), "stbimage.spi");
    EXPECT_EQ(FileName(manager->GetAt(1)->path), "wic.spi");

    const Picture picture = AsymmetricPicture(4, 4);
    WriteBytes(dir / "a.png", StbPng(picture));
    WriteBytes(dir / "a.tif", EncodeWithWic(GUID_ContainerFormatTiff, picture));
    EXPECT_EQ(manager->FindSupported((dir / "a.png").c_str()), manager->GetAt(0)) << "PNG goes through stb_image";
    EXPECT_EQ(manager->FindSupported((dir / "a.tif").c_str()), manager->GetAt(1)) << "TIFF through WIC";
}
