#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"
#include "util/ExactName.h"
#include "util/MultibyteText.h"

TEST(ExactEntryName, LongNameWhenExactElseShortNameElseNone)
{
    const std::wstring longKanji(200, L'\x8868');  // 表 x 200: 400 bytes, more than a name can hold
    struct Case {
        const wchar_t* longName;
        const wchar_t* shortName;
        const char* expected;  // null: passed over
    };
    const Case cases[] = {
        {L"plain.bmp", L"", "plain.bmp"},
        {L"longplainname.jpeg", L"LONGPL~1.JPE", "longplainname.jpeg"},
        {L"\xD55C\xAD6D.bmp", L"__~~~VJX.BMP", "__~~~VJX.BMP"},     // 한국: not in code page 932
        {L"\xD83C\xDF05.bmp", L"_~~~~JTF.BMP", "_~~~~JTF.BMP"},     // 🌅: a surrogate pair
        {L"caf\x00E9.jpg", L"CAF_~EKF.JPG", "CAF_~EKF.JPG"},        // é: best fit would give e
        {L"\x00F1.bmp", L"_~~~~PCL.BMP", "_~~~~PCL.BMP"},           // ñ: best fit would give n
        {L"\x00A5x.bmp", L"_X~~~5TT.BMP", "_X~~~5TT.BMP"},          // ¥: best fit would give '\'
        {L"\xFF3C.bmp", L"_~~~~U14.BMP", "\x81\x5F.bmp"},           // fullwidth ＼: exact
        {L"\xFFE5.bmp", L"_~~~~SXS.BMP", "\x81\x8F.bmp"},           // fullwidth ￥: exact
        {L"\x8868\x793A.bmp", L"__~~~LJF.BMP", "\x95\x5C\x8E\xA6.bmp"},  // 表示: 0x5C trail byte
        {L"\xFF71\xFF72.bmp", L"", "\xB1\xB2.bmp"},                 // halfwidth katakana ｱｲ
        {L"\x00E9.bmp", L"", nullptr},                              // lossy, no short name
        {L"\x00E9.bmp", nullptr, nullptr},
        {L"\xD55C", L"\xD55C", nullptr},                            // a short name that is lossy too
        {longKanji.c_str(), L"__~~~ABC", "__~~~ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.longName));
        char out[kPathBufferSize];
        std::memset(out, 'x', sizeof out);
        const int length = ExactEntryName(c.longName, c.shortName, out);
        if (c.expected == nullptr) {
            EXPECT_EQ(length, 0);
        } else {
            EXPECT_EQ(Hex(out), Hex(c.expected));
            EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
        }
    }
}

TEST(ToExactAnsi, LengthsAndLimits)
{
    char out[8];
    EXPECT_EQ(ToExactAnsi(L"", out, sizeof out), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(ToExactAnsi(L"abcdefg", out, sizeof out), 7);
    EXPECT_EQ(std::string(out), "abcdefg");
    // The terminator must fit too, for ASCII and for two-byte text.
    EXPECT_EQ(ToExactAnsi(L"abcdefgh", out, sizeof out), -1);
    EXPECT_EQ(ToExactAnsi(L"\x8868\x8868\x8868", out, sizeof out), 6);
    EXPECT_EQ(ToExactAnsi(L"\x8868\x8868\x8868\x8868", out, sizeof out), -1);
    EXPECT_EQ(ToExactAnsi(L"Jos\x00E9", out, sizeof out), -1);
    EXPECT_EQ(ToExactAnsi(nullptr, out, sizeof out), -1);
    EXPECT_EQ(ToExactAnsi(L"a", nullptr, 0), -1);
}

TEST(ExactPathSpelling, ExactPathItselfElseItsShortForm)
{
    TempDir root("spell");
    const std::wstring base = Widen(root.path);

    // Spelled exactly: the text itself, whether or not it exists.
    char out[kPathBufferSize] = {};
    const std::wstring hyouji = base + L"\\\x8868\x793A";
    EXPECT_EQ(ExactPathSpelling(hyouji.c_str(), out), 1);
    EXPECT_EQ(Hex(out), Hex(root.path + "\\\x95\x5C\x8E\xA6"));

    // José exists: its short form names it.
    const std::wstring jose = base + L"\\Jos\x00E9";
    MakeDirW(jose);
    WriteBytesW(jose + L"\\in.txt", "jose");
    ASSERT_EQ(ExactPathSpelling(jose.c_str(), out), 1);
    EXPECT_EQ(std::strchr(out, '?'), nullptr) << out;
    EXPECT_TRUE(SameFile(out, jose)) << out;
    EXPECT_EQ(ReadBytes(std::string(out) + "\\in.txt"), "jose");

    // A lossy path that does not exist has no short form: nothing is written.
    std::strcpy(out, "untouched");
    const std::wstring missing = base + L"\\Ma\x00F1" L"ana";
    EXPECT_EQ(ExactPathSpelling(missing.c_str(), out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(ExactPathSpelling(L"", out), 0);
    EXPECT_EQ(ExactPathSpelling(nullptr, out), 0);
    EXPECT_STREQ(out, "untouched");
}
