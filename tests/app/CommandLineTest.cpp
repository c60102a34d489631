// Reading the command line of a start.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/CommandLine.h"

namespace {

struct Case {
    const char* line;
    StartSwitch what;
    const char* unknown;
};

const Case kCases[] = {
    {nullptr, kNoSwitch, ""},
    {"", kNoSwitch, ""},
    {" \t ", kNoSwitch, ""},
    {"/change", kChangeSwitch, ""},
    {"\t/CHANGE  ", kChangeSwitch, ""},
    {"/Settings", kSettingsSwitch, ""},
    // Found wherever it stands; other words mean nothing.
    {"C:\\pictures now /settings later", kSettingsSwitch, ""},
    {"change settings -change", kNoSwitch, ""},
    {"\"/change\"", kChangeSwitch, ""},
    {"\"C:\\two words /change\"", kNoSwitch, ""},
    // The first known one decides; unknown ones beside it are ignored.
    {"/change /settings", kChangeSwitch, ""},
    {"/settings /change", kSettingsSwitch, ""},
    {"/x /change", kChangeSwitch, ""},
    {"/x /y", kUnknownSwitch, "/x"},
    {"word /changes", kUnknownSwitch, "/changes"},
    {"/change:", kUnknownSwitch, "/change:"},
    {"/", kUnknownSwitch, "/"},
    {"\"/wall paper\"", kUnknownSwitch, "/wall paper"},
    {"/壁紙", kUnknownSwitch, "/壁紙"},
};

}  // namespace

TEST(CommandLine, SwitchesAnywhereTheFirstKnownDecides)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line != nullptr ? c.line : "(null)");
        StartRequest request;
        request.what = kSettingsSwitch;
        lstrcpyA(request.unknown, "stale");
        ParseCommandLine(c.line, &request);
        EXPECT_EQ(request.what, c.what);
        EXPECT_STREQ(request.unknown, c.unknown);
    }
}

// An unknown switch is kept for the message, cut after a whole character;
// one too long to keep whole is no known switch, whatever it begins with.
TEST(CommandLine, ALongSwitchIsCutAfterAWholeCharacter)
{
    StartRequest request;
    const std::string kana = "/" + std::string(61, 'a') + "壁";  // 1 + 61 + 2 bytes
    ParseCommandLine(kana.c_str(), &request);
    EXPECT_EQ(request.what, kUnknownSwitch);
    EXPECT_EQ(std::string(request.unknown), "/" + std::string(61, 'a'));

    const std::string padded = "/change" + std::string(100, 'x');
    ParseCommandLine(padded.c_str(), &request);
    EXPECT_EQ(request.what, kUnknownSwitch);
    EXPECT_EQ(std::string(request.unknown).size(), 63u);
}
