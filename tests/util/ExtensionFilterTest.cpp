#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"
#include "util/ExtensionFilter.h"

TEST(MatchExtension, Table)
{
    struct Case {
        const char* name;
        const char* list;
        int expected;
    };
    const std::string longPiece = std::string(32, 'x') + ";bmp;";
    const std::string piece31 = std::string(31, 'x') + ";";
    const std::string name31 = "a." + std::string(31, 'X');
    const std::string name32 = "a." + std::string(32, 'x');
    const Case cases[] = {
        {"photo.JPG", "bmp;jpg;jpeg;", 1},
        {"photo.jpeg", "bmp;jpg;jpeg;", 1},
        {"archive.tar.bmp", "bmp;", 1},  // the last '.' counts
        {"archive.bmp.tar", "bmp;", 0},
        {"README", "bmp;jpg;", 0},
        {"file.", "bmp;jpg;", 0},  // empty extension
        {"a.jp", "bmp;jpg;", 0},  // lengths differ
        {"a.jpgx", "jpg", 0},
        {"a.spi", "spi", 1},  // a list without ';'
        {"a.SPI", "spi", 1},
        {"a.jpg", "bmp;;jpg;", 1},
        {"a.bmp", ";bmp", 1},
        {"a.bmp", ";;;", 0},
        {"a.bmp", "", 0},
        {"a.jpg;", "bmp;jpg;", 0},  // its extension is "jpg;"
        {"a.pg", "jpg;", 0},  // found inside "jpg" but not equal
        {"\x95\x5C.\x95\x5C", "bmp;\x95\x5C;", 1},  // two-byte characters compare as bytes
        {"a.\x83\x41", "\x83\x61;", 0},  // the second byte 0x41 is not folded
        {"a.\xB1\x41", "\xB1\x61;", 1},  // but after a one-byte katakana it is
        {name31.c_str(), piece31.c_str(), 1},  // 31 characters fit the entry buffer
        {name32.c_str(), longPiece.c_str(), 0},  // 32 do not, and match nothing
        {"a.bmp", longPiece.c_str(), 1},  // later pieces still count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchExtension(c.name, c.list), c.expected) << Hex(c.name) << " in " << Hex(c.list);
    }
    EXPECT_EQ(MatchExtension(nullptr, "bmp;"), 0);
    EXPECT_EQ(MatchExtension("a.bmp", nullptr), 0);
}

TEST(MatchExtension, OverlongPieceIsNeverCopiedWhole)
{
    // A piece far longer than the 32-byte entry buffer, equal in length to
    // the extension: it must be refused, not copied.
    const std::string ext(200, 'q');
    const std::string name = "a." + ext;
    const std::string list = ext + ";";
    EXPECT_EQ(MatchExtension(name.c_str(), list.c_str()), 0);
}

TEST(MbsStrStrI, FindsIgnoringAsciiCase)
{
    const char* photo = "Photo.BMP";
    EXPECT_EQ(MbsStrStrI(photo, ".bmp"), photo + 5);
    const char* abc = "abc";
    EXPECT_EQ(MbsStrStrI(abc, ""), abc);
    EXPECT_EQ(MbsStrStrI(abc, "x"), nullptr);
    EXPECT_EQ(MbsStrStrI(abc, "BC"), abc + 1);
    EXPECT_EQ(MbsStrStrI("abc", "abcd"), nullptr);

    // The search is byte by byte: a hit may start at a second byte.
    const char* kanji = "\x95\x5C" "abc";
    EXPECT_EQ(MbsStrStrI(kanji, "\x5C" "A"), kanji + 1);

    // Only the first 260 bytes take part.
    const std::string tail = std::string(259, 'a') + "bc";
    EXPECT_EQ(MbsStrStrI(tail.c_str(), "ab"), tail.c_str() + 258);
    EXPECT_EQ(MbsStrStrI(tail.c_str(), "bc"), nullptr);
}
