/*
 * Checks how the format list of one plug-in folder is kept in plugin-formats.txt and read back.
 * Each test has its own temporary data directory: KeepFormats writes the file, Kept reads it
 * through ReadKeptFormats, and the raw bytes are compared or replaced where the file's form
 * matters. The file holds a single folder's list, so a read succeeds only when folder and form
 * both match.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/FormatMemory.h"
#include "tests/support/TestFiles.h"

namespace {

std::string Upper(std::string text)
{
    // CharUpperA works in place, here on the by-value copy.
    CharUpperA(&text[0]);
    return text;
}

std::string FormatsPath(const TempDir& data)
{
    return data / "plugin-formats.txt";
}

// Folds a read into one string: the list if one is found, else "none:" and what the buffer then
// holds. So "none:untouched" also proves that a failed read wrote nothing.
std::string Kept(const TempDir& data, const std::string& pluginDir)
{
    char list[261] = "untouched";
    return ReadKeptFormats(data.path.c_str(), pluginDir.c_str(), list) ? list : "none:" + std::string(list);
}

}  // namespace

TEST(FormatMemory, KeepsOneFoldersListByItsFullPathInEitherCase)
{
    TempDir data("formats");
    MakeDir(data / "spi");
    EXPECT_EQ(Kept(data, data / "spi"), "none:untouched");
    ASSERT_EQ(KeepFormats(data.path.c_str(), (data / "spi").c_str(), "bmp;png;jpg;"), 1);
    EXPECT_EQ(ReadBytes(FormatsPath(data)),
              "Velmora formats 1\r\nfolder\t" + Upper(data / "spi") + "\r\nlist\tbmp;png;jpg;\r\nend\r\n");
    EXPECT_EQ(Kept(data, data / "spi"), "bmp;png;jpg;");
    // Upper case and a trailing backslash lead to the same folder, stored in upper case without
    // one.
    EXPECT_EQ(Kept(data, Upper(data / "spi\\")), "bmp;png;jpg;");
    // A relative folder is the current directory's.
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryA(data.path.c_str()));
    EXPECT_EQ(Kept(data, "spi"), "bmp;png;jpg;");
    EXPECT_EQ(Kept(data, "."), "none:untouched");
    // The current directory belongs to the whole process, so it is put back.
    SetCurrentDirectoryA(current);
    // Another folder's list takes its place.
    ASSERT_EQ(KeepFormats(data.path.c_str(), data.path.c_str(), "bmp;tdat;"), 1);
    EXPECT_EQ(Kept(data, data.path), "bmp;tdat;");
    EXPECT_EQ(Kept(data, data / "spi"), "none:untouched");
}

TEST(FormatMemory, AFileThatIsNotWholeAndItsOwnKeepsNothing)
{
    TempDir data("formatsbad");
    const std::string folder = Upper(data / "spi");
    const std::string whole = "Velmora formats 1\r\nfolder\t" + folder + "\r\nlist\tbmp;png;\r\nend\r\n";
    // The whole text ends in "end", CR and LF, five bytes: cutting 3 leaves "en", cutting 5 drops
    // the line. The header's version digit is its 17th byte, so substr(17) keeps what follows it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short", whole.substr(0, whole.size() - 3)},
        {"without its end", whole.substr(0, whole.size() - 5)},
        {"more after its end", whole + "list\tbmp;\r\n"},
        {"another version", "Velmora formats 2" + whole.substr(17)},
        {"line feeds alone", "Velmora formats 1\nfolder\t" + folder + "\nlist\tbmp;png;\nend\n"},
        {"no list", "Velmora formats 1\r\nfolder\t" + folder + "\r\nend\r\n"},
        {"an empty list", "Velmora formats 1\r\nfolder\t" + folder + "\r\nlist\t\r\nend\r\n"},
        {"a tab in the list", "Velmora formats 1\r\nfolder\t" + folder + "\r\nlist\tbmp;\tpng;\r\nend\r\n"},
        {"a list over 260 bytes",
         "Velmora formats 1\r\nfolder\t" + folder + "\r\nlist\t" + std::string(261, 'a') + "\r\nend\r\n"},
        {"a zero byte", std::string("Velmora formats 1\r\nfolder\t") + folder + "\r\nlist\tbmp;" + '\0' +
                            "png;\r\nend\r\n"},
        {"over 4 KiB", whole + std::string(4096, ' ')},
        {"a round file", "Velmora round 1\r\nfolder\t" + folder + "\r\nend\r\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        WriteBytes(FormatsPath(data), each.bytes);
        EXPECT_EQ(Kept(data, data / "spi"), "none:untouched");
    }
    // The intact text is read last, which shows that the refusals above come from the damage.
    WriteBytes(FormatsPath(data), whole);
    EXPECT_EQ(Kept(data, data / "spi"), "bmp;png;");
}

TEST(FormatMemory, TheSameListIsNotWrittenAgain)
{
    TempDir data("formatssame");
    ASSERT_EQ(KeepFormats(data.path.c_str(), (data / "spi").c_str(), "bmp;png;"), 1);
    const std::string before = ReadBytes(FormatsPath(data));
    // A read-only file cannot be replaced: only a write that is skipped succeeds.
    ASSERT_TRUE(SetFileAttributesA(FormatsPath(data).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(KeepFormats(data.path.c_str(), (data / "spi").c_str(), "bmp;png;"), 1);
    // A different list needs a real write, which fails here and must leave the old bytes.
    EXPECT_EQ(KeepFormats(data.path.c_str(), (data / "spi").c_str(), "bmp;png;jpg;"), 0);
    EXPECT_EQ(ReadBytes(FormatsPath(data)), before);
    SetFileAttributesA(FormatsPath(data).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(KeepFormats(data.path.c_str(), (data / "spi").c_str(), "bmp;png;jpg;"), 1);
    EXPECT_EQ(Kept(data, data / "spi"), "bmp;png;jpg;");
}
