// The program's texts are Japanese and must reach the binary as Shift_JIS.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"

TEST(CodePage, LiteralsAreStoredAsShiftJis)
{
    // The caption of the formats message box and a full-width quotation mark.
    EXPECT_EQ(Hex("現在の対応形式"), "8C BB 8D DD 82 CC 91 CE 89 9E 8C 60 8E AE");
    EXPECT_EQ(Hex("“"), "81 67");
}

TEST(CodePage, TestsRunWithAnsiCodePage932)
{
    EXPECT_EQ(GetACP(), 932u);
}
