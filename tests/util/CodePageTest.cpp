// The program's texts are Japanese and must reach the binary as Shift_JIS.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"

// Converted from code page 932, as the program shows them, narrow literals
// read as the source wrote them.
TEST(CodePage, LiteralsReadRightFromCodePage932)
{
    const struct {
        const char* narrow;
        const wchar_t* wide;
    } cases[] = {
        {"現在の対応形式", L"現在の対応形式"},  // the caption of the formats box
        {"“ディレクトリではありません”", L"“ディレクトリではありません”"},
        {"ｶﾀｶﾅ表", L"ｶﾀｶﾅ表"},  // one-byte katakana, and a second byte that is '\\'
    };
    for (const auto& c : cases) {
        wchar_t wide[64] = {};
        EXPECT_GT(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.narrow, -1, wide, 64), 0) << Hex(c.narrow);
        EXPECT_EQ(std::wstring(wide), c.wide) << Hex(c.narrow);
    }
}

TEST(CodePage, TestsRunWithAnsiCodePage932)
{
    EXPECT_EQ(GetACP(), 932u);
}
