// The picture shown, in the user's hands: /open, /show, /favorite and
// /recycle with :N, on a bitmap and on the source of a converted picture,
// as the built program does them under Wine with the prefix's own viewer
// registration, Explorer and recycle bin.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"

namespace {

const char kActionPictures[] = "pictures";

// A program with two pictures shown: a bitmap on the first monitor and the
// source of a converted one on the second, as monitors.txt records them.
struct ShownProgram {
    ShownProgram(const char* tag, const std::string& settings = "") : program(tag)
    {
        MakeDir(program.dir / kActionPictures);
        bitmap = program.dir / "pictures\\海の写真.bmp";
        photo = program.dir / "pictures\\photo.jpg";
        WriteBytes(bitmap, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
        WriteBytes(photo, "a photo's bytes");
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
            WriteBytes(program.dir / "pictures\\" + name, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
        }
        WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\nnoRepeat=0\r\n" + settings);
        WriteBytes(program.dir / "monitors.txt",
                   "Velmora monitors 1\r\n0 0 1024 768\t" + bitmap + "\r\n1024 0 2048 768\t" + photo + "\r\n");
    }
    InstalledProgram program;
    std::string bitmap;
    std::string photo;
};

// The runs' message box of `run`, read and answered with `button`.
BoxContents Answer(RunningProgram& run, int button)
{
    HWND box = run.WaitForOtherDialog(nullptr);
    EXPECT_NE(box, nullptr) << "no box";
    if (box == nullptr) {
        return BoxContents();
    }
    const BoxContents contents = ReadBox(box);
    PostClick(box, button);
    return contents;
}

// A viewer registered for .bmp and .jpg in the prefix's classes (Wine's
// HKEY_CLASSES_ROOT does not take in the user's own): the stand-in of the
// companion's tests, which writes its arguments into children.txt beside
// itself. Removed again when the object goes.
class RegisteredViewer {
public:
    explicit RegisteredViewer(const TempDir& dir) : log_(dir / "children.txt")
    {
        const std::string viewer = dir / "viewer.exe";
        EXPECT_TRUE(CopyFileA((TestProgramDir() + "\\..\\companion\\child_stand_in.exe").c_str(), viewer.c_str(),
                              FALSE))
            << GetLastError();
        const std::string command = "\"" + viewer + "\" \"%1\"";
        Set("Velmora.TestViewer\\shell\\open\\command", command);
        Set(".bmp", "Velmora.TestViewer");
        Set(".jpg", "Velmora.TestViewer");
    }
    ~RegisteredViewer()
    {
        SHDeleteKeyA(HKEY_CLASSES_ROOT, "Velmora.TestViewer");
        SHDeleteKeyA(HKEY_CLASSES_ROOT, ".bmp");
        SHDeleteKeyA(HKEY_CLASSES_ROOT, ".jpg");
    }
    // What the viewer was started with, one start a line.
    std::string Starts() const { return ReadBytes(log_); }

private:
    static void Set(const char* key, const std::string& value)
    {
        EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value.c_str(), static_cast<DWORD>(value.size())),
                  ERROR_SUCCESS);
    }
    std::string log_;
};

// The unix folder of Wine's recycle bin, as a Windows path.
std::string TrashFiles()
{
    char unix[MAX_PATH] = {};
    if (GetEnvironmentVariableA("XDG_DATA_HOME", unix, MAX_PATH) == 0) {
        return std::string();
    }
    std::string path = std::string("Z:") + unix + "\\Trash\\files";
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

}  // namespace

// 開く: each monitor's picture in the program registered for its type, the
// source of the converted one, not convert.bmp.
TEST(PictureActions, OpenGivesEachMonitorsPictureToItsViewer)
{
    ShownProgram shown("actopen");
    RegisteredViewer viewer(shown.program.dir);
    for (const char* arguments : {"/open", "/open:2"}) {
        SCOPED_TRACE(arguments);
        RunningProgram run(shown.program.exe, arguments);
        EXPECT_TRUE(EndsQuietly(run));
    }
    EXPECT_TRUE(WaitUntil([&] { return viewer.Starts().find(shown.photo) != std::string::npos; }))
        << viewer.Starts();
    const std::string starts = viewer.Starts();
    EXPECT_NE(starts.find("\"" + shown.bitmap + "\""), std::string::npos) << starts;
    EXPECT_NE(starts.find("\"" + shown.photo + "\""), std::string::npos) << starts;
    // A monitor that monitors.txt does not name: said, nothing opened.
    RunningProgram third(shown.program.exe, "/open:3");
    EXPECT_NE(Answer(third, IDOK).text.find("その画面に表示している壁紙が分かりません"), std::string::npos);
    DWORD code = 1;
    EXPECT_TRUE(third.WaitForExit(&code));
}

// お気に入りにコピー: into the folder of `favorites`, made when missing; a
// name there already gets a number and nothing is overwritten; a name that
// the ANSI code page cannot spell, recorded by its short name, is copied
// under its own.
TEST(PictureActions, FavoritesGetACopyNeverOverwritten)
{
    ShownProgram shown("actfav", "favorites=keep\\best\r\n");
    const std::wstring korean = Widen(shown.program.dir / kActionPictures) + L"\\바다.bmp";
    WriteBytesW(korean, "korean");
    std::string text = ReadBytes(shown.program.dir / "monitors.txt");
    text += "0 768 1024 1536\t" + ShortPathOf(korean) + "\r\n";
    WriteBytes(shown.program.dir / "monitors.txt", text);
    WriteBytes(shown.photo, "the photo");
    for (const char* arguments : {"/favorite:2", "/favorite:2", "/favorite", "/favorite:3"}) {
        SCOPED_TRACE(arguments);
        RunningProgram run(shown.program.exe, arguments);
        EXPECT_TRUE(EndsQuietly(run));
    }
    const std::string best = shown.program.dir / "keep\\best";
    EXPECT_EQ(ReadBytes(best + "\\photo.jpg"), "the photo");
    EXPECT_EQ(ReadBytes(best + "\\photo (2).jpg"), "the photo");
    EXPECT_EQ(ReadBytes(best + "\\海の写真.bmp"), BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    const std::wstring koreanCopy = Widen(best) + L"\\바다.bmp";
    EXPECT_NE(GetFileAttributesW(koreanCopy.c_str()), INVALID_FILE_ATTRIBUTES) << "the copy lost its name";
    EXPECT_EQ(ReadBytes(shown.photo), "the photo") << "the picture itself changed";

    // A name clash with a file of other bytes leaves that file as it was.
    WriteBytes(best + "\\photo (3).jpg", "someone else's");
    RunningProgram again(shown.program.exe, "/favorite:2");
    EXPECT_TRUE(EndsQuietly(again));
    EXPECT_EQ(ReadBytes(best + "\\photo (3).jpg"), "someone else's");
    EXPECT_EQ(ReadBytes(best + "\\photo (4).jpg"), "the photo");
}

// Without a favourites folder the folder chooser asks for one; cancelled,
// nothing is copied and nothing saved.
TEST(PictureActions, FavoritesWithoutAFolderAsk)
{
    ShownProgram shown("actask");
    const std::string before = ReadBytes(shown.program.IniPath());
    RunningProgram run(shown.program.exe, "/favorite");
    HWND chooser = run.WaitForOtherDialog(nullptr);
    ASSERT_NE(chooser, nullptr) << "no folder chooser";
    EXPECT_NE(FindWindowExA(chooser, nullptr, "Static", "お気に入りにコピーする先のフォルダを選んで下さい"), nullptr)
        << "the chooser does not say what it is for";
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(ReadBytes(shown.program.IniPath()), before);
}

// ごみ箱に移動: asked first, naming the file; no leaves everything as it is;
// yes moves the picture into the recycle bin (never deleted for good),
// takes it out of the history and gives that monitor another picture.
TEST(PictureActions, RecycleAsksThenMovesThePictureToTheRecycleBin)
{
    const std::string trash = TrashFiles();
    ASSERT_FALSE(trash.empty()) << "no recycle bin for the session";
    ShownProgram shown("actrecycle");
    const std::string name = "recycled " + std::to_string(GetTickCount()) + ".bmp";
    const std::string picture = shown.program.dir / "pictures\\" + name;
    WriteBytes(picture, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    WriteBytes(shown.program.dir / "monitors.txt",
               "Velmora monitors 1\r\n0 0 1024 768\t" + picture + "\r\n1024 0 2048 768\t" + shown.photo + "\r\n");
    WriteBytes(shown.program.dir / "history.txt",
               "Velmora history 1\r\n*\r\n0 0 1024 768\t" + picture + "\r\n1024 0 2048 768\t" + shown.photo + "\r\n");
    {
        RunningProgram run(shown.program.exe, "/recycle");
        const BoxContents question = Answer(run, IDNO);
        EXPECT_EQ(question.caption, "ごみ箱に移動");
        EXPECT_NE(question.text.find(picture), std::string::npos) << question.text;
        DWORD code = 1;
        EXPECT_TRUE(run.WaitForExit(&code));
    }
    EXPECT_NE(GetFileAttributesA(picture.c_str()), INVALID_FILE_ATTRIBUTES) << "moved although the user said no";
    {
        RunningProgram run(shown.program.exe, "/recycle:1");
        Answer(run, IDYES);
        DWORD code = 1;
        EXPECT_TRUE(run.WaitForExit(&code));
    }
    EXPECT_EQ(GetFileAttributesA(picture.c_str()), INVALID_FILE_ATTRIBUTES) << "still in the folder";
    EXPECT_EQ(ReadBytes(trash + "\\" + name), BitmapHeaders(8, 6, 54, 8 * 3 * 6)) << "not in the recycle bin";
    DeleteFileA((trash + "\\" + name).c_str());
    const std::string memory = ReadBytes(shown.program.dir / "monitors.txt");
    EXPECT_EQ(memory.find(name), std::string::npos) << memory;
    EXPECT_NE(memory.find("\t" + shown.program.dir / "pictures\\"), std::string::npos) << "no new picture: " << memory;
    const std::string history = ReadBytes(shown.program.dir / "history.txt");
    EXPECT_EQ(history.find(name), std::string::npos) << history;
}

// A picture outside the wallpaper folders is never touched, and a quiet
// run, which cannot ask, never moves anything.
TEST(PictureActions, RecycleLeavesWhatItMustNotTouch)
{
    ShownProgram shown("actoutside");
    const std::string outside = shown.program.dir / "elsewhere.bmp";
    WriteBytes(outside, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    // A sibling whose name begins with the folder's is outside it too.
    MakeDir(shown.program.dir / "pictures2");
    const std::string sibling = shown.program.dir / "pictures2\\x.bmp";
    WriteBytes(sibling, "x");
    WriteBytes(shown.program.dir / "monitors.txt",
               "Velmora monitors 1\r\n0 0 1024 768\t" + outside + "\r\n1024 0 2048 768\t" + sibling + "\r\n");
    for (const char* arguments : {"/recycle", "/recycle:2"}) {
        SCOPED_TRACE(arguments);
        RunningProgram run(shown.program.exe, arguments);
        const BoxContents said = Answer(run, IDOK);
        EXPECT_NE(said.text.find("壁紙のフォルダにない画像はごみ箱に移動しません"), std::string::npos) << said.text;
        DWORD code = 1;
        EXPECT_TRUE(run.WaitForExit(&code));
    }
    EXPECT_NE(GetFileAttributesA(outside.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(sibling.c_str()), INVALID_FILE_ATTRIBUTES);

    WriteBytes(shown.program.dir / "monitors.txt", "Velmora monitors 1\r\n0 0 1024 768\t" + shown.bitmap + "\r\n");
    RunningProgram quiet(shown.program.exe, "/recycle /quiet");
    EXPECT_TRUE(EndsQuietly(quiet));
    EXPECT_NE(GetFileAttributesA(shown.bitmap.c_str()), INVALID_FILE_ATTRIBUTES);
}
