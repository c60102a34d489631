// Round files that put a change run with rounds early or late in its round.
#pragma once

#include <string>

#include "settings/OptionData.h"

struct RoundStates {
    std::string path;     // the tree's round file in the data folder
    std::string early;    // a round with nothing shown yet
    std::string late;     // every candidate shown but `leftOut`
    std::string leftOut;  // a bitmap, so that the late run converts nothing
    int shown;            // the entries of `late`
};

// Learns the round file's header and folder lines from a real run of
// `option` (which must have noRepeat set) and makes both texts from the
// candidate list of the run's own walk, with the files' sizes and write
// times. Returns true when ready; false after printing why not.
bool PrepareRoundStates(const OptionData* option, const char* dataDir, RoundStates* states);

// Puts `text` in place of the round file. Returns true when it was written.
bool WriteRoundState(const RoundStates& states, const std::string& text);

// Whether the round file names `leftOut` as the last picture, as a run
// from the late state leaves it.
bool LateRunSetLeftOut(const RoundStates& states);

// The picture the round file names as set last, or "".
std::string RoundLastPicture(const RoundStates& states);
