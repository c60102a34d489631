/*
 * Builds a temporary tree of .bmp files whose names the ANSI code page may spell exactly, only
 * approximately or not at all, walks it with EnumFiles, and opens each reported path to see which
 * file it really reaches. A file's content is its own relative name, so reading it back identifies
 * it. The callback stores what it receives in a global list, which the test empties before the
 * walk and then checks entry by entry. The Shift-JIS bytes expected at the end need 932 as the
 * ANSI code page.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"
#include "util/DirectoryWalk.h"
#include "util/MultibyteText.h"

namespace {

struct Reported {
    std::string dir;
    std::string name;
};
std::vector<Reported> g_reported;

int Record(const char* dir, const char* fileName, CSusiePluginManager*)
{
    g_reported.push_back({dir, fileName});
    return 1;
}

// True when a stand-alone '\' follows another one, by the two-byte rule.
bool HasEmptyPart(const std::string& path)
{
    bool lastWasSeparator = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        // The second byte is skipped because it may be 0x5C without being a separator. In 95 5C 5C
        // 61 the first 5C belongs to 表, so the path has one separator and no empty part.
        if ((c >= 0x80 && c <= 0xA0) || c >= 0xE0) {
            ++i;
            lastWasSeparator = false;
            continue;
        }
        if (c == '\\' && lastWasSeparator) {
            return true;
        }
        lastWasSeparator = c == '\\';
    }
    return false;
}

}  // namespace

TEST(EnumFilesExactNames, EveryReportedPathOpensTheFileItNames)
{
    TempDir temp("exact");
    const std::wstring root = Widen(temp.path);
    // Relative wide names; each file holds its own name, in UTF-8.
    const std::vector<std::wstring> files = {
        L"plain.bmp",
        L"\xD55C\xAD6D.bmp",       // 한국.bmp
        L"\xD83C\xDF05.bmp",       // 🌅.bmp
        L"caf\x00E9.bmp",          // café.bmp
        L"\x00F1.bmp",             // ñ.bmp
        L"n.bmp",
        L"\x00A5x.bmp",            // ¥x.bmp
        L"x.bmp",
        L"\xFF3C.bmp",             // ＼.bmp
        L"\x8868\x793A.bmp",       // 表示.bmp
        L"\x00A5..\x00A5up.bmp",   // ¥..¥up.bmp
        L"\xD55C\xAD6D\\a.bmp",    // in the folder 한국
        L"\xD55C\xAD6D\\\x00E9.bmp",
        L"\x00A5sub\\in.bmp",      // in the folder ¥sub
        L"\x8868\x793A\\deep.bmp", // in the folder 表示
    };
    MakeDirW(root + L"\\\xD55C\xAD6D");
    MakeDirW(root + L"\\\x00A5sub");
    MakeDirW(root + L"\\\x8868\x793A");
    // Where best-fit spellings would point.
    MakeDirW(root + L"\\sub");
    // With ¥ turned into '\', "¥sub\in.bmp" would lead here. The content "wrong" is no file's
    // name, so such a mix-up shows as a surplus in its count.
    WriteBytesW(root + L"\\sub\\in.bmp", "wrong");
    std::map<std::string, std::wstring> byContent;
    for (const std::wstring& file : files) {
        WriteBytesW(root + L"\\" + file, Utf8(file));
        byContent[Utf8(file)] = root + L"\\" + file;
    }
    WriteBytesW(root + L"\\up.bmp", "wrong");

    g_reported.clear();
    const int count = EnumFiles(temp.path.c_str(), "bmp;", 5, Record, nullptr);
    EXPECT_EQ(count, static_cast<int>(files.size()) + 2);
    ASSERT_EQ(g_reported.size(), files.size() + 2);

    std::map<std::string, int> seen;
    const std::string koreanShort = ShortPathOf(root + L"\\\xD55C\xAD6D");
    ASSERT_FALSE(koreanShort.empty());
    // r.dir is compared as text, so the short folder name is put behind temp.path as the walk was
    // given it, not behind the short form of the whole path.
    const std::string koreanDir = temp / koreanShort.substr(koreanShort.rfind('\\') + 1);
    int inKoreanDir = 0;
    for (const Reported& r : g_reported) {
        char path[kPathBufferSize];
        ASSERT_EQ(JoinPath(r.dir.c_str(), r.name.c_str(), path), 1);
        SCOPED_TRACE(Hex(path));
        EXPECT_EQ(std::string(path).find('?'), std::string::npos);
        EXPECT_FALSE(HasEmptyPart(path));
        bool ok = false;
        const std::string content = ReadBytes(path, &ok);
        EXPECT_TRUE(ok);
        ++seen[content];
        if (content != "wrong") {
            // Checked before the lookup below, since operator[] would add an empty path for an
            // unknown content.
            ASSERT_EQ(byContent.count(content), 1u) << content;
            EXPECT_TRUE(SameFile(path, byContent[content]));
        }
        if (r.dir == koreanDir) {
            ++inKoreanDir;
        }
    }
    // Each file once, the two best-fit targets found as themselves.
    for (const std::wstring& file : files) {
        EXPECT_EQ(seen[Utf8(file)], 1) << Utf8(file);
    }
    EXPECT_EQ(seen["wrong"], 2);
    EXPECT_EQ(inKoreanDir, 2) << "the Korean folder was not walked through " << koreanDir;

    // Names that convert exactly are reported exactly as they are.
    bool hyouji = false;
    for (const Reported& r : g_reported) {
        // These bytes spell 表示. The 0x5C inside 表 must neither split the name nor cause a switch
        // to the short form.
        hyouji = hyouji || (r.dir == temp.path && r.name == "\x95\x5C\x8E\xA6.bmp");
    }
    EXPECT_TRUE(hyouji);
}
