#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/TestFiles.h"
#include "util/MultibyteText.h"

TEST(FindLastSeparator, CutPositions)
{
    struct Case {
        std::string bytes;
        int length;  // -1: the whole text
        int expected;
    };
    const Case cases[] = {
        {"C:\\dir\\prog.exe", -1, 7},
        {"C:\\prog.exe", -1, 3},
        {"C:\\dir\\", -1, 6},  // ends in a separator: the length without it
        {"abc", -1, 0},
        {"\\file", -1, 0},  // a separator only at index 0
        {"C:\\dir\\prog.exe", 5, 3},  // bytes beyond the length are ignored
        {"C:\\dir\\prog.exe", 0, 0},
        {"\x43\x3A\x5C\x95\x5C", -1, 3},  // 0x5C as the second byte of 表
        {"\xB1\x5C\x41", -1, 2},  // 0xB1 is a one-byte katakana
        {"\xDF\x5C\x41", -1, 2},
        {"\xA0\x5C\x41", -1, 0},  // 0xA0, 0x80 and 0xE0-0xFF start two-byte characters
        {"\x80\x5C\x41", -1, 0},
        {"\xE0\x5C\x41", -1, 0},
        {"\xFD\x5C\x41", -1, 0},
        {"\xFE\x5C\x41", -1, 0},
        {"\xFF\x5C\x41", -1, 0},
        {"C:\\a\\\x81", -1, 5},  // a lone first byte at the end
        {"C:\\a\\\x81\x5C", 6, 5},  // the lone first byte is the last examined one
        {"C:\\\x95\x5C\\x", -1, 6},  // 表\x: the separator after the two-byte character
    };
    for (const Case& c : cases) {
        const int length = c.length < 0 ? static_cast<int>(c.bytes.size()) : c.length;
        EXPECT_EQ(FindLastSeparator(length, c.bytes.c_str()), c.expected)
            << Hex(c.bytes) << " length " << length;
    }
    EXPECT_EQ(FindLastSeparator(-5, "C:\\dir\\prog.exe"), 0);
    EXPECT_EQ(FindLastSeparator(5, nullptr), 0);
}

TEST(EndsWithSeparator, JudgedByCharacter)
{
    struct Case {
        const char* bytes;
        bool expected;
    };
    const Case cases[] = {
        {"C:\\", true},
        {"C:\\Pics\\", true},
        {"\\", true},
        {"C:\\Pics", false},
        {"", false},
        {"C:\\\x95\x5C", false},  // C:\表
        {"C:\\\x95\x5C\\", true},  // a separator after 表
        {"\xB1\x5C", true},  // one-byte katakana, then a separator
        {"C:\\\x81", false},  // a lone first byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EndsWithSeparator(c.bytes), c.expected) << Hex(c.bytes);
    }
    EXPECT_FALSE(EndsWithSeparator(nullptr));
}

TEST(JoinPath, OneSeparatorAndNothingCutShort)
{
    const std::string dir200 = "C:\\" + std::string(197, 'd');  // 200 characters
    struct Case {
        std::string dir;
        std::string name;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Pics", "a.bmp", "C:\\Pics\\a.bmp"},
        {"C:\\", "a.bmp", "C:\\a.bmp"},
        {"C:", "convert.bmp", "C:\\convert.bmp"},
        {"C:\\\x95\x5C", "a.bmp", "C:\\\x95\x5C\\a.bmp"},  // 表 ends in 0x5C
        {"", "a.bmp", "\\a.bmp"},
    };
    for (const Case& c : cases) {
        char out[kPathBufferSize] = "untouched";
        EXPECT_EQ(JoinPath(c.dir.c_str(), c.name.c_str(), out), 1) << Hex(c.dir);
        EXPECT_EQ(std::string(out), c.expected) << Hex(c.dir);
    }
    // The length edge, with and without a separator to add: 200 + 1 + 59 = 260.
    char out[kPathBufferSize] = "untouched";
    EXPECT_EQ(JoinPath(dir200.c_str(), std::string(59, 'n').c_str(), out), 1);
    EXPECT_EQ(std::string(out).size(), 260u);
    std::strcpy(out, "untouched");
    EXPECT_EQ(JoinPath(dir200.c_str(), std::string(60, 'n').c_str(), out), 0);
    EXPECT_EQ(JoinPath((dir200 + "\\").c_str(), std::string(59, 'n').c_str(), out), 1);
    std::strcpy(out, "untouched");
    EXPECT_EQ(JoinPath((dir200 + "\\").c_str(), std::string(60, 'n').c_str(), out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(JoinPath(nullptr, "a", out), 0);
    EXPECT_EQ(JoinPath("C:", nullptr, out), 0);
    EXPECT_EQ(JoinPath("C:", "a", nullptr), 0);
}

TEST(CopyPath, CopiesAtMost260Bytes)
{
    char dst[kPathBufferSize + 8];

    std::memset(dst, 'x', sizeof dst);
    const std::string longText(300, 'a');
    EXPECT_EQ(CopyPath(longText.c_str(), dst), 260);
    EXPECT_EQ(std::string(dst), std::string(260, 'a'));
    EXPECT_EQ(dst[261], 'x');  // nothing written past the terminator

    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(CopyPath("", dst), 0);
    EXPECT_EQ(dst[0], '\0');
    EXPECT_EQ(dst[1], 'x');

    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(CopyPath("C:\\Pics", dst), 7);
    EXPECT_STREQ(dst, "C:\\Pics");

    // The cut is by bytes: it may split a two-byte character.
    std::memset(dst, 'x', sizeof dst);
    const std::string kanji = std::string(259, 'a') + "\x95\x5C";
    EXPECT_EQ(CopyPath(kanji.c_str(), dst), 260);
    EXPECT_EQ(Hex(std::string(dst + 258)), "61 95");

    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(CopyPath(nullptr, dst), 0);
    EXPECT_EQ(dst[0], 'x');
    EXPECT_EQ(CopyPath("abc", nullptr), 0);
}

TEST(CutToWholeCharacters, EndsAfterTheLastCharacterWithin260Bytes)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {std::string(259, 'a') + "壁紙", std::string(259, 'a')},
        {std::string(258, 'a') + "壁紙", std::string(258, 'a') + "壁"},
        {std::string(300, 'a'), std::string(260, 'a')},
        {"C:\\壁紙", "C:\\壁紙"},
    };
    for (const Case& c : cases) {
        char buffer[400];
        std::memcpy(buffer, c.in.c_str(), c.in.size() + 1);
        CutToWholeCharacters(buffer);
        EXPECT_EQ(Hex(buffer), Hex(c.out));
    }
    CutToWholeCharacters(nullptr);
}

TEST(MbsToLower, FoldsOnlyAsciiCapitals)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ABC.BMP", "abc.bmp"},
        {"MiXeD_09@[`{", "mixed_09@[`{"},
        {"\x83\x41", "\x83\x41"},  // 0x41 is the second byte of ア
        {"\xB1\x41", "\xB1\x61"},  // 0xB1 stands alone
        {"\xE0\x5A", "\xE0\x5A"},
        {"\xA0\x41Z", "\xA0\x41z"},
        {"\x80\x41Z", "\x80\x41z"},
        {"\xFF\x41Z", "\xFF\x41z"},
        {"\xC1\xDA", "\xC1\xDA"},  // one-byte katakana are left alone
        {"AB\x81", "ab\x81"},  // a lone first byte at the end
        {"", ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memcpy(buffer, c.in.c_str(), c.in.size() + 1);
        MbsToLower(buffer);
        EXPECT_EQ(Hex(buffer), Hex(c.out)) << Hex(c.in);
    }
}

TEST(MbsToLower, StopsAtTheTerminator)
{
    // A lone first byte before the terminator must not make the walk step
    // over the terminator into the bytes behind it.
    char buffer[] = {'A', '\x81', '\0', 'B', 'C', '\0'};
    MbsToLower(buffer);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[3], 'B');
    EXPECT_EQ(buffer[4], 'C');
    MbsToLower(nullptr);
}
