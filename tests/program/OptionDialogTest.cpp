// The settings dialog of the built program, driven through its controls.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/DialogTable.h"
#include "tests/program/ProgramDriver.h"
#include "tests/program/SettingsWindow.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// The file the dialog writes when none existed, for the example settings.
const char kExampleFile[] =
    "[OPTION]\r\ndir=D:\\Pictures\\Wall\r\nplugin=D:\\Tools\\spi\r\nsize=1\r\nsave=1\r\nbitmapOnly=0\r\n"
    "noRepeat=1\r\neachMonitor=1\r\nfit=0\r\n"
    "orientation=0\r\nspan=0\r\ninterval=0\r\nonUnlock=1\r\nonResume=1\r\nhotkey=0\r\natLogon=0\r\nholdFullScreen=1\r\nholdOnBattery=0\r\nfavorites=\r\n";

}  // namespace

// Each case starts the program on a fresh install, so no case sees another's option file. The
// child windows are walked against kControls first, then the values that differ by case are read,
// and Cancel ends the run before the next one starts.
TEST(OptionDialog, ControlsShowTheOptionFile)
{
    // The booleans say which boxes must be checked, not what the file holds: temporary is the
    // inverse of the save key, so save=0 expects true. A case whose file leaves out a key states
    // the default, such as the empty plug-in folder in the last case.
    struct Case {
        const char* name;
        const char* file;  // null: none
        const char* dir;
        const char* plugin;
        bool matchSize, temporary, bitmapOnly;
    };
    const Case cases[] = {
        {"no file", nullptr, "", "", false, false, false},
        {"save=0", "[OPTION]\r\ndir=C:\\壁紙\r\nplugin=C:\\spi\r\nsize=1\r\nsave=0\r\nbitmapOnly=0\r\n", "C:\\壁紙",
         "C:\\spi", true, true, false},
        {"bitmapOnly=1", "[OPTION]\r\ndir=C:\\a\r\nsize=0\r\nbitmapOnly=1\r\n", "C:\\a", "", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledProgram program("controls");
        // With a null file nothing is written, so the dialog has to come up on its defaults.
        if (c.file != nullptr) {
            WriteBytes(program.IniPath(), c.file);
        }
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_EQ(TextOf(settings.dialog), kDialogCaption);

        // Every control, in the template's order.
        HWND child = GetWindow(settings.dialog, GW_CHILD);
        for (const ExpectedControl& expected : kControls) {
            SCOPED_TRACE(expected.text);
            ASSERT_NE(child, nullptr) << "missing controls";
            char className[32] = {};
            GetClassNameA(child, className, sizeof className);
            EXPECT_EQ(GetDlgCtrlID(child), expected.id);
            EXPECT_STRCASEEQ(className, expected.className);
            // An empty expected text means that the text is not compared here. The two folder
            // boxes, whose contents depend on the case, are checked after the walk.
            if (expected.text[0] != '\0') {
                EXPECT_EQ(TextOf(child), expected.text) << Hex(TextOf(child));
            }
            // Siblings come in z-order, which for a dialog's controls is the order of creation and
            // so that of the template. A control moved in the template therefore fails here even
            // if its id and text are right.
            child = GetWindow(child, GW_HWNDNEXT);
        }
        // The loop takes one step for each entry of kControls, so a null here proves that the
        // dialog has no control more than the table. A new control needs a new row at its place in
        // kControls.
        EXPECT_EQ(child, nullptr) << "controls beyond the expected ones";

        EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), c.dir);
        EXPECT_EQ(TextOf(settings.Item(IDC_PLUGIN_DIR)), c.plugin);
        EXPECT_EQ(settings.Checked(IDC_MATCH_SIZE), c.matchSize);
        EXPECT_EQ(settings.Checked(IDC_TEMPORARY), c.temporary);
        EXPECT_EQ(settings.Checked(IDC_BITMAP_ONLY), c.bitmapOnly);
        EXPECT_EQ(FocusOf(settings.dialog), settings.Item(IDC_WALLPAPER_DIR));

        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
}

// The plug-in folder is filled in unasked on two conditions: a directory named plugins lies beside
// the program, and no option file exists yet. Each of the last two cases breaks one of them.
TEST(OptionDialog, TheFirstStartOffersThePluginFolderBesideTheProgram)
{
    struct Case {
        const char* name;
        bool folder;       // plugins\ beside the program, else a file of that name
        bool optionFile;   // with plugin= empty
        bool offered;
    };
    // In the last case the directory exists, but the file has a plugin key with no value. That
    // counts as a choice already made, so the box stays empty.
    const Case cases[] = {
        {"a plugins folder", true, false, true},
        {"a file named plugins", false, false, false},
        {"a saved empty plug-in folder", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledProgram program("shipped");
        if (c.folder) {
            MakeDir(program.dir / "plugins");
        } else {
            WriteBytes(program.dir / "plugins", "");
        }
        if (c.optionFile) {
            WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\\r\nplugin=\r\n");
        }
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_EQ(TextOf(settings.Item(IDC_PLUGIN_DIR)), c.offered ? program.dir / "plugins" : "");
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
}

// There is no option file, so the boxes start from their defaults. One dialog serves the whole
// test: each box is switched on and off again before the next, which leaves them all clear for the
// edit box checks at the end.
TEST(OptionDialog, CheckBoxesToggleOnEveryClick)
{
    InstalledProgram program("toggle");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    // A box listed here must be unchecked by default, since the inner loop expects every box but
    // the clicked one to be clear. The no-repeat and each-monitor boxes start checked and would
    // fail it.
    const int boxes[] = {IDC_MATCH_SIZE, IDC_TEMPORARY, IDC_BITMAP_ONLY, IDC_ORIENTATION, IDC_SPAN};
    for (int box : boxes) {
        SCOPED_TRACE(box);
        Click(settings.dialog, box);
        for (int other : boxes) {
            // Comparing each box with the clicked one also catches a click that switches a second
            // box of the list.
            EXPECT_EQ(settings.Checked(other), other == box);
        }
        Click(settings.dialog, box);
        EXPECT_FALSE(settings.Checked(box));
    }
    // Text changes in the edit boxes reach the same command path and change nothing.
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), "C:\\x");
    SetTextOf(settings.Item(IDC_PLUGIN_DIR), "C:\\y");
    EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "C:\\x");
    EXPECT_EQ(TextOf(settings.Item(IDC_PLUGIN_DIR)), "C:\\y");
    for (int box : boxes) {
        EXPECT_FALSE(settings.Checked(box));
    }
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

// The whole file is compared, not single keys, so the order of the keys, the line ends and the
// defaults of settings that the test does not touch are fixed too. A new setting written by the
// dialog has to be added to kExampleFile.
TEST(OptionDialog, SaveWritesTheFileAndCloses)
{
    InstalledProgram program("save");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        SetTextOf(settings.Item(IDC_WALLPAPER_DIR), "D:\\Pictures\\Wall");
        SetTextOf(settings.Item(IDC_PLUGIN_DIR), "D:\\Tools\\spi");
        // This click accounts for size=1 in the expected file; the size box is clear when there is
        // no file.
        Click(settings.dialog, IDC_MATCH_SIZE);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    const std::string saved = ReadBytes(program.IniPath());
    EXPECT_EQ(saved, kExampleFile) << Hex(saved);

    // Opened again it shows what was saved; the temporary box stores save=0.
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "D:\\Pictures\\Wall");
        EXPECT_TRUE(settings.Checked(IDC_MATCH_SIZE));
        EXPECT_FALSE(settings.Checked(IDC_TEMPORARY));
        Click(settings.dialog, IDC_TEMPORARY);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    std::string expected = kExampleFile;
    // The two texts have the same length, six characters, and nothing else is replaced. The
    // comparison below therefore also proves that a second save keeps every other line as the
    // first one wrote it.
    expected.replace(expected.find("save=1"), 6, "save=0");
    EXPECT_EQ(ReadBytes(program.IniPath()), expected);
}

// The larger-pictures box widens the size box and means nothing without it;
// the fit box shows and saves `fit`, an unknown value as なし.
TEST(OptionDialog, SizeAndFitControls)
{
    InstalledProgram program("sizefit");
    // The size key holds two boxes in one number: 0 is neither, 1 is the size box alone and 2 is
    // both. Here size=2 must check both, and fit=1 must select the second entry of the list.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\a\r\nsize=2\r\nfit=1\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_TRUE(settings.Checked(IDC_MATCH_SIZE));
        EXPECT_TRUE(settings.Checked(IDC_AT_LEAST_SIZE));
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_AT_LEAST_SIZE)));
        HWND fit = settings.Item(IDC_FIT);
        ASSERT_EQ(SendMessageA(fit, CB_GETCOUNT, 0, 0), 3);
        const char* const choices[] = {"なし", "画面全体に拡大", "画面に収める"};
        // Read in wide form: across processes the narrow message is not converted.
        for (int i = 0; i < 3; ++i) {
            wchar_t text[64] = {};
            // The length reported leaves out the terminating null, so a value below 64 guarantees
            // that the text and its null fit the buffer. The assertion has to come before the text
            // is fetched, because CB_GETLBTEXT takes no buffer size.
            ASSERT_LT(SendMessageW(fit, CB_GETLBTEXTLEN, i, 0), 64);
            SendMessageW(fit, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            EXPECT_TRUE(Widen(choices[i]) == text) << i;
        }
        EXPECT_EQ(SendMessageA(fit, CB_GETCURSEL, 0, 0), 1);

        Click(settings.dialog, IDC_MATCH_SIZE);
        // The larger-pictures box was checked when the size box was cleared. The file must still
        // get size=0, so a greyed box may not count in the saved number.
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_AT_LEAST_SIZE)));
        // CB_SETCURSEL sends the dialog no CBN_SELCHANGE. The fit=2 expected below thus depends on
        // the selection being read from the control when saving, not on a value noted when the
        // user picks an entry.
        SendMessageA(fit, CB_SETCURSEL, 2, 0);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    std::string saved = ReadBytes(program.IniPath());
    EXPECT_NE(saved.find("size=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("fit=2\r\n"), std::string::npos) << saved;

    // Starts from the other end: size=0 has to grey the larger-pictures box at opening, and fit=7,
    // beyond the three entries, has to select entry 0. Saving then replaces the 7 with fit=0.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\a\r\nsize=0\r\nfit=7\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_AT_LEAST_SIZE)));
        EXPECT_EQ(SendMessageA(settings.Item(IDC_FIT), CB_GETCURSEL, 0, 0), 0);
        Click(settings.dialog, IDC_MATCH_SIZE);
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_AT_LEAST_SIZE)));
        // Enabling the box must not check it. Otherwise this save would give size=2 instead of the
        // size=1 expected below.
        EXPECT_FALSE(settings.Checked(IDC_AT_LEAST_SIZE));
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    saved = ReadBytes(program.IniPath());
    EXPECT_NE(saved.find("size=1\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("fit=0\r\n"), std::string::npos) << saved;

    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        // The file now says size=1, so the box is enabled at opening and one click on it is enough
        // to go from 1 to 2.
        Click(settings.dialog, IDC_AT_LEAST_SIZE);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    EXPECT_NE(ReadBytes(program.IniPath()).find("size=2\r\n"), std::string::npos);
}

// The orientation and span boxes show their keys and save what is on screen;
// while span is checked the each-monitor box, which it overrides, is greyed
// and keeps its state.
TEST(OptionDialog, OrientationAndSpanBoxes)
{
    InstalledProgram program("orientspan");
    // The file has no eachMonitor key, so that box comes up checked by default. This is the state
    // that must survive being greyed.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\a\r\norientation=1\r\nspan=0\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_TRUE(settings.Checked(IDC_ORIENTATION));
        EXPECT_FALSE(settings.Checked(IDC_SPAN));
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_EACH_MONITOR)));
        Click(settings.dialog, IDC_ORIENTATION);
        Click(settings.dialog, IDC_SPAN);
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_EACH_MONITOR)));
        EXPECT_TRUE(settings.Checked(IDC_EACH_MONITOR));
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    const std::string saved = ReadBytes(program.IniPath());
    // The two keys are searched for as one text, which also fixes that span comes directly after
    // orientation in the file.
    EXPECT_NE(saved.find("orientation=0\r\nspan=1\r\n"), std::string::npos) << saved;
    // The greyed box is saved as it stands, with 1 and not 0, so the user's choice is back when
    // span is switched off.
    EXPECT_NE(saved.find("\r\neachMonitor=1\r\n"), std::string::npos) << saved;
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_FALSE(settings.Checked(IDC_ORIENTATION));
        EXPECT_TRUE(settings.Checked(IDC_SPAN));
        // The box has to be greyed from the saved span=1 at opening, before any click.
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_EACH_MONITOR)));
        Click(settings.dialog, IDC_SPAN);
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_EACH_MONITOR)));
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
}

// Each case makes two changes on screen and then leaves by another way than the save button. The
// file must come out byte for byte as it went in.
TEST(OptionDialog, EveryOtherWayOutLeavesTheFileAsItWas)
{
    // This file has fewer keys than the dialog writes. A save would add lines such as fit and
    // interval, so it would show in the comparison even if the values were unchanged.
    const std::string file = "[OPTION]\r\ndir=C:\\pictures\r\nplugin=\r\nsize=0\r\nsave=1\r\nbitmapOnly=0\r\n";
    struct Case {
        const char* name;
        // The lambdas below capture nothing and so convert to this plain function pointer. Each
        // gets both windows, as the keys go to the control with the focus and the other ways out
        // to the dialog.
        void (*close)(HWND dialog, HWND focus);
    };
    // The two keys are posted so that they pass through the dialog's message loop, where Enter and
    // Escape are turned into button commands. Sent straight to the edit box they would bypass that
    // step.
    const Case cases[] = {
        {"close button", [](HWND dialog, HWND) { PostClick(dialog, IDCANCEL); }},
        // The default button is the close button.
        {"Enter in an edit box", [](HWND, HWND focus) { PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0x001C0001); }},
        {"Escape", [](HWND, HWND focus) { PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001); }},
        {"close box", [](HWND dialog, HWND) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstalledProgram program("leave");
        WriteBytes(program.IniPath(), file);
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        SetTextOf(settings.Item(IDC_WALLPAPER_DIR), "C:\\elsewhere");
        // BM_SETCHECK sets the mark without the BN_CLICKED that a click would send, so what
        // changes is the state on screen alone.
        SendMessageA(settings.Item(IDC_BITMAP_ONLY), BM_SETCHECK, BST_CHECKED, 0);
        HWND focus = FocusOf(settings.dialog);
        // Enter and Escape are posted to this window. The check makes sure that it is the edit
        // box, since a button with the focus would take Enter for itself.
        ASSERT_EQ(focus, settings.Item(IDC_WALLPAPER_DIR));
        c.close(settings.dialog, focus);
        settings.ExpectClosed();
        EXPECT_EQ(ReadBytes(program.IniPath()), file);
    }
}

// One dialog stays open for all three cases and nothing is saved. The list must therefore follow
// the folder on screen at the moment of each click, not the one read at the start.
TEST(OptionDialog, FormatsListBmpAndWhatThePluginsRead)
{
    InstalledProgram program("formats");
    MakeDir(program.dir / "spi");
    MakeDir(program.dir / "spi\\decoders");
    // The plug-in lies in spi\decoders while the last case names spi. Its formats can appear only
    // if subfolders are searched as well.
    CopyPlugin("stbimage", program.dir / "spi\\decoders", "stbimage.spi");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    // The bitmap-only box plays no part in the list.
    Click(settings.dialog, IDC_BITMAP_ONLY);

    struct Case {
        const char* name;
        std::string pluginDir;
        const char* list;
    };
    const Case cases[] = {
        {"no plug-in directory", "", "bmp;"},
        {"a directory that does not exist", program.dir / "missing", "bmp;"},
        {"a decoder two levels down", program.dir / "spi", "bmp;png;jpg;jpeg;jpe;jfif;gif;tga;psd;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTextOf(settings.Item(IDC_PLUGIN_DIR), c.pluginDir);
        // Posted, because the test has to go on and answer the box that this click brings up.
        PostClick(settings.dialog, IDC_FORMATS);
        HWND box = nullptr;
        const BoxContents contents = WaitForBox(settings, &box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(contents.caption, kFormatsCaption);
        EXPECT_EQ(contents.text, c.list);
        EXPECT_EQ(contents.owner, settings.dialog);
        EXPECT_FALSE(contents.icon);
        // The box belongs to the dialog, so it must be gone before the next case can use the
        // dialog again.
        Dismiss(box);
    }
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
    // Neither the typed folders nor the three listings may create an option file.
    EXPECT_FALSE(FileExists(program.IniPath()));
}

// The button is pressed twice: first with no folder, where the run ends in an error box, then with
// a folder that holds a single picture, so that the outcome of the random choice is known.
TEST(OptionDialog, ChangeNowRunsWithTheValuesOnScreen)
{
    InstalledProgram program("now");
    MakeDir(program.dir / "pictures");
    // With its pixels: a desktop may paint it.
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    HWND button = settings.Item(IDC_CHANGE_NOW);

    // Without a wallpaper directory: the run's own message, owned by no window.
    PostClick(settings.dialog, IDC_CHANGE_NOW);
    HWND box = nullptr;
    const BoxContents contents = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(contents.caption, "ERROR");
    EXPECT_EQ(contents.text, kNoDirectory);
    // A box without an owner does not disable the dialog. That is why the button itself must be
    // greyed while the run lasts, which the checks after this one establish together.
    EXPECT_EQ(contents.owner, nullptr);
    EXPECT_TRUE(contents.icon);
    EXPECT_FALSE(IsWindowEnabled(button)) << "a second run could start";
    EXPECT_TRUE(IsWindowEnabled(settings.dialog));
    Dismiss(box);
    EXPECT_TRUE(settings.StaysOpen());
    // Checked after the failed run, because a button enabled again on success alone would leave
    // the user with no second try.
    EXPECT_TRUE(IsWindowEnabled(button)) << "the button stayed disabled";

    // With the directory typed in, and not saved.
    ShowWallpaper("C:\\before.bmp");
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), program.dir / "pictures");
    // Click and not PostClick: the next line reads the wallpaper at once, without waiting. The
    // other picture shown just before makes sure that sea.bmp was set by this run and was not left
    // from earlier.
    Click(settings.dialog, IDC_CHANGE_NOW);
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
    EXPECT_TRUE(IsWindowEnabled(button));
    EXPECT_TRUE(settings.Open());

    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
    EXPECT_FALSE(FileExists(program.IniPath())) << "the run wrote the option file";
}

// Makes one save fail and the next succeed in the same dialog. The values typed at the start are
// those of kExampleFile, so the second save can be compared with the whole file.
TEST(OptionDialog, AFailedSaveIsReportedAndTheDialogStays)
{
    InstalledProgram program("savefail");
    // A directory where the file should be: every write to it fails.
    MakeDir(program.IniPath());
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), "D:\\Pictures\\Wall");
    SetTextOf(settings.Item(IDC_PLUGIN_DIR), "D:\\Tools\\spi");
    Click(settings.dialog, IDC_MATCH_SIZE);

    PostClick(settings.dialog, IDOK);
    HWND box = nullptr;
    const BoxContents contents = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(contents.caption, "ERROR");
    EXPECT_EQ(contents.text, kSaveFailed) << Hex(contents.text);
    EXPECT_EQ(contents.owner, settings.dialog);
    EXPECT_TRUE(contents.icon);
    Dismiss(box);
    // A failed save must not close the dialog, or the typed values would be lost with it.
    EXPECT_TRUE(settings.StaysOpen());

    // The values are still on screen: once the file can be written, saving
    // again stores them.
    RemoveTree(program.IniPath());
    // Nothing is typed again between the two saves, so the match with kExampleFile shows that the
    // failure changed no control.
    Click(settings.dialog, IDOK);
    settings.ExpectClosed();
    EXPECT_EQ(ReadBytes(program.IniPath()), kExampleFile);
}

// Both limits count bytes of the narrow text. The folder text tests a cut between whole
// characters, the plug-in text one that falls inside a two-byte character.
TEST(OptionDialog, TextsOver260CharactersAreUsedAndSavedCutTo260)
{
    InstalledProgram program("longtext");
    MakeDir(program.dir / "pictures");
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    // The first 260 characters name the pictures' folder; what follows
    // them would name none.
    std::string dir = program.dir / "pictures";
    // Appending \. makes the path longer without naming another folder. Two characters are added
    // at a time, so the loop ends at 259 or 260: from 257 it goes to 259 and stops, from 258 to
    // 260.
    while (dir.size() < 259) {
        dir += "\\.";
    }
    // Adds one backslash to a path of 259 characters and leaves one of 260 as it is. The folder's
    // own path must be shorter than 260, or this line would cut its name.
    dir.resize(260, '\\');
    // The text comes to 305 characters: 260 that name the folder, 15 for the missing folder and
    // its backslash, and 30 more. Used uncut, it names a folder that does not exist.
    const std::string typed = dir + "\\no such folder" + std::string(30, 'x');
    // A cut through its last two-byte character drops that character.
    const std::string plugin = "C:\\" + std::string(256, 's') + "壁紙";
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    SetTextOf(settings.Item(IDC_WALLPAPER_DIR), typed);
    SetTextOf(settings.Item(IDC_PLUGIN_DIR), plugin);
    // The edit box itself must hold the full text. If the control had a limit of its own, the cut
    // made by the program would go untested.
    ASSERT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), typed);

    ShowWallpaper("C:\\before.bmp");
    Click(settings.dialog, IDC_CHANGE_NOW);
    // A missing folder would bring up an error box, so the wait must end without one. The
    // wallpaper check that follows then shows that the cut path led to the picture.
    EXPECT_EQ(settings.run->WaitForOtherDialog(settings.dialog, 500), nullptr) << "the uncut text was used";
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");

    Click(settings.dialog, IDOK);
    settings.ExpectClosed();
    const std::string saved = ReadBytes(program.IniPath());
    EXPECT_NE(saved.find("\r\ndir=" + dir + "\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nplugin=" + plugin.substr(0, 259) + "\r\n"), std::string::npos) << saved;
}

// A file that cannot be loaded must cost the user one message and not the rest of the list. Two
// boxes therefore follow from one click, and each has to be answered in its turn.
TEST(OptionDialog, FormatsReportAModuleThatDoesNotLoadAndListTheRest)
{
    InstalledProgram program("formatserror");
    MakeDir(program.dir / "spi");
    // Plain text under the .spi extension: the name makes it a candidate, and loading it as a
    // module fails.
    WriteBytes(program.dir / "spi\\broken.spi", "not a module");
    CopyPlugin("stbimage", program.dir / "spi", "stbimage.spi");
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    SetTextOf(settings.Item(IDC_PLUGIN_DIR), program.dir / "spi");
    PostClick(settings.dialog, IDC_FORMATS);

    // The loader's box first, owned by no window, then the list.
    HWND box = nullptr;
    const BoxContents error = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(error.caption, "Plugin - LoadError");
    EXPECT_EQ(error.text, program.dir / "spi\\broken.spi");
    EXPECT_EQ(error.owner, nullptr);
    EXPECT_TRUE(error.icon);
    // The list appears after this box is answered. The same variable then receives the second box,
    // so the first must be dismissed before it is overwritten.
    Dismiss(box);
    const BoxContents list = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(list.caption, kFormatsCaption);
    // Searching backwards from position 0 can match at the very start or not at all, so this tests
    // that the list begins with bmp.
    EXPECT_EQ(list.text.rfind("bmp;", 0), 0u) << list.text;
    EXPECT_NE(list.text.find("png;"), std::string::npos) << "the decoder after the broken module was not listed";
    EXPECT_EQ(list.owner, settings.dialog);
    Dismiss(box);
    Click(settings.dialog, IDCANCEL);
    settings.ExpectClosed();
}

namespace {

// Fetches one entry of a combo box in another process and returns it in the system's narrow code
// page, so that it can be compared with the literals of the tests. An entry of 64 characters or
// more comes back as a marker text that matches no expected choice.
std::string ComboText(HWND combo, int index)
{
    // Read in wide form: across processes the narrow message is not converted.
    wchar_t text[64] = {};
    // The check protects the fixed buffer, since CB_GETLBTEXT is not told its size. CB_ERR is -1
    // and passes the test, so the index has to be a valid one.
    if (SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) >= 64) {
        return "(too long)";
    }
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    // At most 63 characters of two bytes each and the null make 127 bytes, which fit. The length
    // of -1 makes the conversion include the null.
    char narrow[128] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// Returns the key as option.ini stores it: the virtual key in the low byte and the HOTKEYF_
// modifiers in the byte above. Ctrl+F8 is 2 * 256 + 119 = 631, and a cleared control gives 0.
int KeyOnScreen(const SettingsWindow& settings)
{
    return static_cast<int>(SendMessageA(settings.Item(IDC_NEXT_KEY), HKM_GETHOTKEY, 0, 0) & 0xFFFF);
}

}  // namespace

// The settings of which pictures are used, how they are shown and when they
// change: shown as the file has them, saved as the controls then say.
TEST(OptionDialog, ChoiceAndTimingSettingsShowAndSave)
{
    InstalledProgram program("timing");
    // The values are mostly the opposite of the defaults, so a key that is ignored shows up.
    // onResume and holdOnBattery are left out on purpose, to see their defaults of 1 and 0.
    WriteBytes(program.IniPath(),
               "[OPTION]\r\ndir=C:\\a\r\nnoRepeat=0\r\neachMonitor=0\r\ninterval=15\r\nonUnlock=0\r\nhotkey=631\r\n"
               "holdFullScreen=0\r\nfavorites=C:\\fav\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_FALSE(settings.Checked(IDC_NO_REPEAT));
        EXPECT_FALSE(settings.Checked(IDC_EACH_MONITOR));
        EXPECT_FALSE(settings.Checked(IDC_ON_UNLOCK));
        EXPECT_TRUE(settings.Checked(IDC_ON_RESUME)) << "onResume is 1 when the file does not say";
        EXPECT_FALSE(settings.Checked(IDC_HOLD_FULL_SCREEN));
        EXPECT_FALSE(settings.Checked(IDC_HOLD_ON_BATTERY)) << "holdOnBattery is 0 when the file does not say";
        EXPECT_EQ(TextOf(settings.Item(IDC_FAVORITES)), "C:\\fav");
        SetTextOf(settings.Item(IDC_FAVORITES), "D:\\keep\\best");
        HWND interval = settings.Item(IDC_INTERVAL);
        const char* const choices[] = {"しない", "5分", "15分", "30分", "1時間", "3時間", "6時間", "1日"};
        ASSERT_EQ(SendMessageA(interval, CB_GETCOUNT, 0, 0), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(ComboText(interval, i), choices[i]) << i;
        }
        // The file holds minutes and the control an index: interval=15 is the entry 15分, the
        // third, so index 2.
        EXPECT_EQ(SendMessageA(interval, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(KeyOnScreen(settings), 631) << "Ctrl+F8";
        EXPECT_EQ(TextOf(settings.Item(IDC_KEY_TAKEN)), "");

        // Each box is flipped once from the state checked above, so the saved values are the
        // reverse of what was shown: onResume goes from 1 to 0, the other five from 0 to 1.
        for (int box : {IDC_NO_REPEAT, IDC_EACH_MONITOR, IDC_ON_UNLOCK, IDC_ON_RESUME, IDC_HOLD_FULL_SCREEN,
                        IDC_HOLD_ON_BATTERY}) {
            Click(settings.dialog, box);
        }
        SendMessageA(interval, CB_SETCURSEL, 0, 0);
        // Shift is 1 and Alt is 4, so the high byte is 5 and the number is 5 * 256 + 120 = 1400,
        // the value looked for in the file.
        SendMessageA(settings.Item(IDC_NEXT_KEY), HKM_SETHOTKEY, (HOTKEYF_SHIFT | HOTKEYF_ALT) << 8 | VK_F9, 0);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    std::string saved = ReadBytes(program.IniPath());
    for (const char* line : {"noRepeat=1", "eachMonitor=1", "interval=0", "onUnlock=1", "onResume=0", "hotkey=1400",
                             "holdFullScreen=1", "holdOnBattery=1", "favorites=D:\\keep\\best"}) {
        // Each line is searched for with the line ends on both sides. Without them interval=0
        // could match the start of a longer value, or a key the tail of another key's name.
        EXPECT_NE(saved.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line << " in " << saved;
    }

    // Every default, and a key cleared on screen, stored as 0.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\a\r\nhotkey=631\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_TRUE(settings.Checked(IDC_NO_REPEAT));
        EXPECT_TRUE(settings.Checked(IDC_EACH_MONITOR));
        EXPECT_TRUE(settings.Checked(IDC_ON_UNLOCK));
        EXPECT_TRUE(settings.Checked(IDC_HOLD_FULL_SCREEN));
        EXPECT_FALSE(settings.Checked(IDC_HOLD_ON_BATTERY));
        EXPECT_EQ(SendMessageA(settings.Item(IDC_INTERVAL), CB_GETCURSEL, 0, 0), 0);
        // A key was set in the file, so a stored 0 proves that clearing the control overwrites the
        // old key instead of leaving it.
        SendMessageA(settings.Item(IDC_NEXT_KEY), HKM_SETHOTKEY, 0, 0);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    saved = ReadBytes(program.IniPath());
    EXPECT_NE(saved.find("\r\nhotkey=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\ninterval=0\r\n"), std::string::npos) << saved;
}

// A key that another program holds is named beside the key control, and
// the dialog does not save it.
TEST(OptionDialog, AKeyTakenElsewhereIsSaidAndNotSaved)
{
    // Has to come before the key is registered, since the registration must be made on the desktop
    // where the program will run. The key in turn must be taken before the dialog opens, as the
    // note is expected at once.
    EnterTestDesktop();
    // Hot keys belong to a desktop: this one is the program's.
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL, VK_F8)) << GetLastError();
    InstalledProgram program("keytaken");
    // 631 is Ctrl+F8, the key registered above. The text is kept in a variable to be compared with
    // the file after the refused save.
    const std::string file = "[OPTION]\r\ndir=C:\\a\r\nhotkey=631\r\n";
    WriteBytes(program.IniPath(), file);
    SettingsWindow settings(program);
    ASSERT_NE(settings.dialog, nullptr);
    EXPECT_EQ(TextOf(settings.Item(IDC_KEY_TAKEN)), "他のプログラムが使用中です");

    PostClick(settings.dialog, IDOK);
    HWND box = nullptr;
    const BoxContents contents = WaitForBox(settings, &box);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(contents.caption, "ERROR");
    EXPECT_EQ(contents.text,
              "次の壁紙にするキーは他のプログラムが使用しているため、使用できません\r\n別のキーを指定して下さい");
    EXPECT_EQ(contents.owner, settings.dialog);
    Dismiss(box);
    EXPECT_TRUE(settings.StaysOpen());
    // The refusal covers the whole save, not just the key: the file must not have gained a single
    // line.
    EXPECT_EQ(ReadBytes(program.IniPath()), file);

    // Another key is free: the note goes as soon as the key is typed.
    HWND key = settings.Item(IDC_NEXT_KEY);
    SendMessageA(key, HKM_SETHOTKEY, HOTKEYF_CONTROL << 8 | VK_F7, 0);
    // HKM_SETHOTKEY stands in for typing here, and the test sends the EN_CHANGE notice itself so
    // that the dialog tries the new key. It is sent and not posted, so the note can be read on the
    // next line.
    SendMessageA(settings.dialog, WM_COMMAND, MAKEWPARAM(IDC_NEXT_KEY, EN_CHANGE), reinterpret_cast<LPARAM>(key));
    EXPECT_EQ(TextOf(settings.Item(IDC_KEY_TAKEN)), "");
    Click(settings.dialog, IDOK);
    settings.ExpectClosed();
    // Ctrl+F7 is 2 * 256 + 118 = 630.
    EXPECT_NE(ReadBytes(program.IniPath()).find("\r\nhotkey=630\r\n"), std::string::npos);
    // The registration belongs to the test's own thread and would outlast the dialog, keeping
    // Ctrl+F8 taken for later tests in the same process.
    UnregisterHotKey(nullptr, 7);
}

// The dialog counts the pictures set aside, each once whatever its case, and
// clears the list when the user says yes; a list it cannot read can be
// cleared too.
TEST(OptionDialog, ThePicturesSetAsideAreCountedAndCleared)
{
    // Two openings of the dialog: one with a readable list, which is first kept and then cleared,
    // and one with a list that is not valid text, which is left alone.
    InstalledProgram program("setaside");
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\\r\n");
    const std::string list = program.dir / "never.txt";
    // The lengths are given because the text contains zero bytes, where a conversion from a plain
    // literal would stop. The first two lines differ in case alone and count as one picture; the
    // third has no line end and counts all the same, which makes 2.
    const std::string utf16 = std::string("\xFF\xFE" "C\0:\0\\\0a\0.\0b\0m\0p\0\r\0\n\0", 22) +
                              std::string("c\0:\0\\\0A\0.\0B\0M\0P\0\r\0\n\0", 20) +
                              std::string("C\0:\0\\\0\x5C\xD5\x6D\xAD.\0b\0m\0p\0", 18);
    WriteBytes(list, utf16);
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_EQ(TextOf(settings.Item(IDC_SET_ASIDE_COUNT)), "今後使わない壁紙: 2枚");
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_CLEAR_SET_ASIDE)));
        // No comes first, since it must leave the list in place for the second round. Yes in the
        // first round would leave nothing to ask about.
        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(answer == IDYES ? "yes" : "no");
            PostClick(settings.dialog, IDC_CLEAR_SET_ASIDE);
            HWND box = nullptr;
            const BoxContents contents = WaitForBox(settings, &box);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(contents.caption, "今後使わない壁紙");
            EXPECT_EQ(contents.text, "今後使わない壁紙の一覧(never.txt)を空にします\r\nよろしいですか?");
            EXPECT_EQ(contents.owner, settings.dialog);
            PostClick(box, answer);
            // The answer is posted, so the test waits until the box is gone before it looks at the
            // file.
            ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
            ASSERT_TRUE(settings.Open());
            // Clearing removes never.txt altogether, although the question speaks of emptying it.
            EXPECT_EQ(FileExists(list), answer == IDNO);
        }
        EXPECT_EQ(TextOf(settings.Item(IDC_SET_ASIDE_COUNT)), "今後使わない壁紙: 0枚");
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_CLEAR_SET_ASIDE)));
        PostClick(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
    // The byte C3 must be followed by a continuation byte in UTF-8 and 28 is not one, so the list
    // cannot be decoded. The literal is split before the C of the path because C is a hexadecimal
    // digit and would otherwise be read as part of the escape.
    WriteBytes(list, "\xEF\xBB\xBF" "C:\\\xC3\x28.bmp\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_EQ(TextOf(settings.Item(IDC_SET_ASIDE_COUNT)), "今後使わない壁紙: 読めません");
        // An unreadable list has no count, but the button must not be greyed as it is for a count
        // of 0; clearing is the user's way out of that state.
        EXPECT_TRUE(IsWindowEnabled(settings.Item(IDC_CLEAR_SET_ASIDE)));
        PostClick(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
    // Opening and cancelling may not repair, shorten or delete a list that could not be read.
    EXPECT_EQ(ReadBytes(list), "\xEF\xBB\xBF" "C:\\\xC3\x28.bmp\r\n");
}

// The list of folders: shown from option.ini, reordered, changed and
// thinned on screen, and saved in list order with each folder's levels and
// monitors; a monitor number the desktop lacks now is kept.
TEST(OptionDialog, TheFolderListIsSavedAndReadBack)
{
    // Three folders go in and two come out, in another order. Each step on screen changes one
    // thing, and the saved file is then checked for settings that moved along with their folder.
    InstalledProgram program("folders");
    // The number in a key is its place in the list, with none for the first. Place 3 is missing,
    // and the gap is closed: three entries are shown, C:\a, C:\b and C:\d.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=C:\\a\r\nlevels=1\r\ndir2=C:\\b\r\nmonitors2=2,7\r\ndir4=C:\\d\r\n"
                                  "folderWeight=1\r\nskip=x*\r\n");
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        HWND list = settings.Item(IDC_FOLDER_LIST);
        // LB_SETCURSEL does not send LBN_SELCHANGE, so the lambda sends it after setting the
        // selection. Without it the dialog would go on showing the previous folder's path and
        // boxes.
        const auto select = [&](int index) {
            SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            SendMessageA(settings.dialog, WM_COMMAND, MAKEWPARAM(IDC_FOLDER_LIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
        };
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "C:\\a");
        // levels=1 limits the search to the folder itself, so the subfolder box is clear. C:\b has
        // no levels key and shows it checked further down.
        EXPECT_FALSE(settings.Checked(IDC_FOLDER_SUBFOLDERS));
        EXPECT_TRUE(settings.Checked(IDC_FOLDER_WEIGHT));
        EXPECT_FALSE(IsWindowEnabled(settings.Item(IDC_FOLDER_UP)));

        select(1);
        EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "C:\\b");
        EXPECT_TRUE(settings.Checked(IDC_FOLDER_SUBFOLDERS));
        Click(settings.dialog, IDC_FOLDER_UP);
        // The selection moves up with the folder. The clicks that follow therefore still apply to
        // C:\b, which is now first, and not to C:\a.
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
        Click(settings.dialog, IDC_FOLDER_SUBFOLDERS);
        // Monitor 1 added to its list of 2 and 7, which this desktop lacks.
        HWND monitors = settings.Item(IDC_FOLDER_MONITORS);
        ASSERT_GE(SendMessageA(monitors, LB_GETCOUNT, 0, 0), 1);
        // Index 0 is monitor 1. As with the folder list, setting the selection by message notifies
        // nobody, so the LBN_SELCHANGE is sent next.
        SendMessageA(monitors, LB_SETSEL, TRUE, 0);
        SendMessageA(settings.dialog, WM_COMMAND, MAKEWPARAM(IDC_FOLDER_MONITORS, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(monitors));
        // Each monitor's number on it, gone with a click.
        Click(settings.dialog, IDC_IDENTIFY_MONITORS);
        HWND number = FindWindowA("VelmoraMonitorNumber", nullptr);
        ASSERT_NE(number, nullptr) << "no number shown";
        DWORD owner = 0;
        GetWindowThreadProcessId(number, &owner);
        // Window classes are searched across the whole desktop, so the process id confirms that
        // the number found belongs to this run.
        EXPECT_EQ(owner, settings.run->Id());
        // Sent and not posted: the click has been handled when the call returns, so the window can
        // be checked at once.
        SendMessageA(number, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        EXPECT_FALSE(IsWindow(number));
        // The path typed replaces the selected folder's.
        select(1);
        SetTextOf(settings.Item(IDC_WALLPAPER_DIR), "C:\\a2");
        // Moving to another folder is what puts the typed path to the test: C:\a2 must go to the
        // entry being left, while C:\d appears unchanged.
        select(2);
        EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "C:\\d");
        Click(settings.dialog, IDC_REMOVE_FOLDER);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
        Click(settings.dialog, IDOK);
        settings.ExpectClosed();
    }
    const std::string saved = ReadBytes(program.IniPath());
    // C:\b is now first with levels=1 from the click and monitors 1, 2 and 7. C:\a2 is second and
    // brings the old levels=1 with it as levels2. The former dir4 is written empty, and skip,
    // which the test does not touch, is kept.
    for (const char* line : {"\r\ndir=C:\\b\r\n", "\r\nlevels=1\r\n", "\r\nmonitors=1,2,7\r\n", "\r\ndir2=C:\\a2\r\n",
                             "\r\nlevels2=1\r\n", "\r\ndir4=\r\n", "\r\nfolderWeight=1\r\n", "\r\nskip=x*\r\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
    }
    // The monitors went with C:\b to the first place. A monitors2 line left behind would tie C:\a2
    // to monitors that were never chosen for it.
    EXPECT_EQ(saved.find("monitors2=2"), std::string::npos) << saved;

    // Opened again it shows what was saved.
    {
        SettingsWindow settings(program);
        ASSERT_NE(settings.dialog, nullptr);
        EXPECT_EQ(SendMessageA(settings.Item(IDC_FOLDER_LIST), LB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(TextOf(settings.Item(IDC_WALLPAPER_DIR)), "C:\\b");
        EXPECT_FALSE(settings.Checked(IDC_FOLDER_SUBFOLDERS));
        // LB_GETSEL gives a positive number for a selected entry, 0 for one that is not and a
        // negative one on an error, so a plain test for non-zero would accept a failure.
        EXPECT_GT(SendMessageA(settings.Item(IDC_FOLDER_MONITORS), LB_GETSEL, 0, 0), 0);
        Click(settings.dialog, IDCANCEL);
        settings.ExpectClosed();
    }
}
