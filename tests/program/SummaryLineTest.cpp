// The settings dialog's summary line after runs that met files of the data
// folder over their size limits.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/TestFiles.h"

namespace {

// Just over the limits of the round file and the picture memory.
constexpr LONGLONG kOverRoundLimit = (192ll << 20) + 1;
constexpr LONGLONG kOverMemoryLimit = (512ll << 20) + 1;

// The one file of the data folder whose name begins with `prefix`.
std::string FileNamed(const InstalledProgram& program, const std::string& prefix)
{
    std::string found;
    for (const std::string& name : ListDirectory(program.dir.path)) {
        if (name.compare(0, prefix.size(), prefix) == 0) {
            EXPECT_EQ(found, "") << "two files begin with " << prefix;
            found = name;
        }
    }
    EXPECT_NE(found, "") << "no file begins with " << prefix;
    return found;
}

// Makes the file `size` bytes long, its old bytes first: the rest is a hole
// of the file system, so that no disk is spent.
void Grow(const std::string& path, LONGLONG size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    LARGE_INTEGER at;
    at.QuadPart = size;
    EXPECT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file)) << path;
    CloseHandle(file);
}

LONGLONG SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    return static_cast<LONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

void Change(const InstalledProgram& program)
{
    RunningProgram run(program.exe, "/change");
    EXPECT_TRUE(EndsQuietly(run));
}

// What the summary line of a dialog opened now shows; the dialog is closed
// again.
std::string SummaryLine(const InstalledProgram& program)
{
    RunningProgram run(program.exe, "/settings");
    HWND dialog = run.WaitForSettings();
    EXPECT_NE(dialog, nullptr) << "the settings dialog did not open";
    if (dialog == nullptr) {
        return "";
    }
    const std::string text = TextOf(GetDlgItem(dialog, IDC_SUMMARY));
    PostClick(dialog, IDCANCEL);
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code)) << "the dialog did not close";
    return text;
}

}  // namespace

// Runs with the orientation filter and the round keep both files. A run that
// finds one over its limit notes it, and only the next dialog says so, with
// the file's name; a run that meets none writes no notice, and a dialog with
// nothing to say names the data folder.
TEST(SummaryLine, AFileOverItsLimitIsSaidOnceByTheNextDialog)
{
    InstalledProgram program("overlimit");
    MakeDir(program.dir / "pictures");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        WriteBytes(program.dir / "pictures\\" + name, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\nnoRepeat=1\r\norientation=1\r\n");
    Change(program);
    const std::string notice = program.dir / "overlimit.txt";
    EXPECT_FALSE(FileExists(notice));
    const std::string round = FileNamed(program, "round-");
    const std::string memory = FileNamed(program, "pictures-");
    const std::string dataFolderLine = "データの保存先: " + program.dir.path;
    EXPECT_EQ(SummaryLine(program), dataFolderLine);

    struct Case {
        const char* name;
        bool round, memory;
        std::string line;
    };
    const Case cases[] = {
        {"the round", true, false, round + "が大きすぎ、新しい一巡を始めました(対処不要)"},
        {"the memory", false, true, memory + "が大きすぎ、画像を調べ直します(続くならフォルダを分割)"},
        // The round is read after the walk, which reads the memory.
        {"both", true, true, round + "ほか1個が大きすぎ、作り直しました(続くならフォルダを分割)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.round) {
            Grow(program.dir / round, kOverRoundLimit);
        }
        if (c.memory) {
            Grow(program.dir / memory, kOverMemoryLimit);
        }
        Change(program);
        EXPECT_TRUE(FileExists(notice));
        // Each is written anew within its limit.
        EXPECT_LT(SizeOf(program.dir / round), 4096);
        EXPECT_LT(SizeOf(program.dir / memory), 4096);
        EXPECT_EQ(SummaryLine(program), c.line);
        EXPECT_FALSE(FileExists(notice));
        Change(program);
        EXPECT_EQ(SummaryLine(program), dataFolderLine);
    }
}

// 今すぐ変更する in the dialog says at once what its run met, and only
// once; a change that met nothing leaves the line as it was.
TEST(SummaryLine, TheDialogsOwnChangeSaysWhatItMetAtOnce)
{
    InstalledProgram program("overlimitnow");
    MakeDir(program.dir / "pictures");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
        WriteBytes(program.dir / "pictures\\" + name, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\nnoRepeat=1\r\n");
    Change(program);
    const std::string round = FileNamed(program, "round-");
    Grow(program.dir / round, kOverRoundLimit);

    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND line = settings.Item(IDC_SUMMARY);
    EXPECT_EQ(TextOf(line), "データの保存先: " + program.dir.path);
    const std::string said = round + "が大きすぎ、新しい一巡を始めました(対処不要)";
    // A click returns once the dialog has handled it, the run included.
    Click(settings.dialog, IDC_CHANGE_NOW);
    EXPECT_EQ(TextOf(line), said);
    EXPECT_FALSE(FileExists(program.dir / "overlimit.txt"));
    Click(settings.dialog, IDC_CHANGE_NOW);
    EXPECT_EQ(TextOf(line), said);
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
    EXPECT_EQ(SummaryLine(program), "データの保存先: " + program.dir.path);
}
