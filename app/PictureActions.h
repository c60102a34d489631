// What the user does with the picture a monitor shows (the picture drawn,
// the source of a converted one): open it, find it, keep a copy. The three
// actions return 0 and say their problems in message boxes.
#pragma once

#include <string>

#include "app/MonitorMemory.h"
#include "settings/OptionData.h"

// Line `entry` (1-based) of monitors.txt in `dataDir` in `shown`, and its
// picture in UTF-16 by its long name in `picture`. Returns 1 when the line
// is there; 0 when not, and the two are then left as they were.
int FindShownPicture(const char* dataDir, int entry, ShownPicture* shown, std::wstring* picture);

// As FindShownPicture, for a picture that is there: a line that is not
// there, or a picture that is gone, is said in a message box, and 0 is
// returned.
int FindExistingShownPicture(const char* dataDir, int entry, ShownPicture* shown, std::wstring* picture);

// The picture in the program the user chose for its type; where no program
// is, the system's choice of program (Open With).
int OpenShownPicture(const char* dataDir, int entry);

// Explorer on the picture's folder with the picture selected.
int ShowShownPicture(const char* dataDir, int entry);

// A copy of the picture in option->favorites, made when missing; with none
// set, asks for the folder with the folder chooser and saves it as
// `favorites` in `iniPath`. A name there already gets " (2)", " (3)", ...
// before its extension: nothing is overwritten.
int CopyShownPictureToFavorites(const OptionData* option, const char* iniPath, const char* dataDir, int entry);
