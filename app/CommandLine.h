// What the command line asks of a start.
#pragma once

enum StartSwitch {
    kNoSwitch,        // a normal start
    kChangeSwitch,    // /change: one change run
    kPreviousSwitch,  // /previous: back to what the monitors showed before
    kNeverSwitch,     // /never, /never:N: set aside what a monitor shows
    kSettingsSwitch,  // /settings: the settings dialog
    kOpenSwitch,      // /open, /open:N: a monitor's picture in the user's viewer
    kShowSwitch,      // /show, /show:N: Explorer on its folder, the picture selected
    kFavoriteSwitch,  // /favorite, /favorite:N: a copy into the favourites folder
    kRecycleSwitch,   // /recycle, /recycle:N: the picture to the recycle bin, asked first
    kDialogSwitch,    // /dialog:H: a command of the settings dialog (see DialogCommand.h)
    kUnknownSwitch,   // only switches the program does not know
};

struct StartRequest {
    StartSwitch what;
    // For the switches about one monitor's picture (/never and the four
    // after /settings): the line of the monitor memory, 1 without :N, N
    // (1 to 999) with it.
    int entry;
    // For kDialogSwitch: H, the value of the handle of the dialog's record.
    unsigned long handle;
    // For kUnknownSwitch: the first unknown switch as written, without its
    // quotes, cut after a whole character to at most 63 bytes.
    char unknown[64];
    // /quiet, anywhere: the run shows no message box (a run the companion
    // started on its own). Alone it asks for a change.
    bool quiet;
};

// Reads `commandLine` (the arguments after the program's name; may be null):
// words are separated by spaces and tabs outside double quotes, and the
// quotes themselves are dropped. A word that begins with '/' is a switch,
// matched without regard to ASCII case; every other word is ignored. The
// first switch the program knows decides, wherever it stands, and unknown
// ones beside it are ignored; with no known switch but an unknown one the
// result is kUnknownSwitch. /quiet only sets `quiet`, whatever stands
// beside it. Always fills `request`.
void ParseCommandLine(const char* commandLine, StartRequest* request);
