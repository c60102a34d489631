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
    int entry;
    bool quiet = false;
};

const Case kCases[] = {
    {nullptr, kNoSwitch, "", 1},
    {"", kNoSwitch, "", 1},
    {" \t ", kNoSwitch, "", 1},
    {"/change", kChangeSwitch, "", 1},
    {"\t/CHANGE  ", kChangeSwitch, "", 1},
    {"/Settings", kSettingsSwitch, "", 1},
    // Found wherever it stands; other words mean nothing.
    {"C:\\pictures now /settings later", kSettingsSwitch, "", 1},
    {"change settings -change", kNoSwitch, "", 1},
    {"\"/change\"", kChangeSwitch, "", 1},
    {"\"C:\\two words /change\"", kNoSwitch, "", 1},
    // The first known one decides; unknown ones beside it are ignored.
    {"/change /settings", kChangeSwitch, "", 1},
    {"/settings /change", kSettingsSwitch, "", 1},
    {"/x /change", kChangeSwitch, "", 1},
    {"/x /y", kUnknownSwitch, "/x", 1},
    {"word /changes", kUnknownSwitch, "/changes", 1},
    {"/change:", kUnknownSwitch, "/change:", 1},
    {"/", kUnknownSwitch, "/", 1},
    {"\"/wall paper\"", kUnknownSwitch, "/wall paper", 1},
    {"/壁紙", kUnknownSwitch, "/壁紙", 1},
    {"/previous", kPreviousSwitch, "", 1},
    {"/never", kNeverSwitch, "", 1},
    {"x /NEVER:2", kNeverSwitch, "", 2},
    {"/never:012 /never:3", kNeverSwitch, "", 12},
    {"/never:999", kNeverSwitch, "", 999},
    {"/never:1000", kUnknownSwitch, "/never:1000", 1},
    {"/never:0", kUnknownSwitch, "/never:0", 1},
    {"/never:", kUnknownSwitch, "/never:", 1},
    {"/never:-1", kUnknownSwitch, "/never:-1", 1},
    {"/never:2x /previous", kPreviousSwitch, "", 1},
    {"/never2", kUnknownSwitch, "/never2", 1},
    // The actions on one monitor's picture take :N as /never does.
    {"/open", kOpenSwitch, "", 1},
    {"/SHOW:2", kShowSwitch, "", 2},
    {"/favorite:999", kFavoriteSwitch, "", 999},
    {"/recycle:3", kRecycleSwitch, "", 3},
    {"/recycle:0", kUnknownSwitch, "/recycle:0", 1},
    {"/open:", kUnknownSwitch, "/open:", 1},
    {"/change:2", kUnknownSwitch, "/change:2", 1},
    {"/favorites", kUnknownSwitch, "/favorites", 1},
    // /quiet goes with any switch, before or after it; alone it is a change.
    {"/quiet", kChangeSwitch, "", 1, true},
    {"/change /QUIET", kChangeSwitch, "", 1, true},
    {"/quiet /never:3", kNeverSwitch, "", 3, true},
    {"/previous /x /quiet", kPreviousSwitch, "", 1, true},
    {"/quiet /x", kUnknownSwitch, "/x", 1, true},
    {"/quiet:1", kUnknownSwitch, "/quiet:1", 1},
    {"\"/quiet /change\"", kUnknownSwitch, "/quiet /change", 1},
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
        EXPECT_EQ(request.entry, c.entry);
        EXPECT_EQ(request.quiet, c.quiet);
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

// The settings dialog's child is told the handle of its record in decimal.
TEST(CommandLine, TheDialogsChildReadsItsHandle)
{
    const struct {
        const char* line;
        StartSwitch what;
        unsigned long handle;
    } cases[] = {
        {"/dialog:1234", kDialogSwitch, 1234},
        {"/DIALOG:4294967295", kDialogSwitch, 4294967295ul},
        {"/dialog:4294967296", kUnknownSwitch, 0},
        {"/dialog:", kUnknownSwitch, 0},
        {"/dialog:12a", kUnknownSwitch, 0},
        {"/dialog", kUnknownSwitch, 0},
        {"/change /dialog:5", kChangeSwitch, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        StartRequest request;
        ParseCommandLine(c.line, &request);
        EXPECT_EQ(request.what, c.what);
        EXPECT_EQ(request.handle, c.handle);
    }
}
