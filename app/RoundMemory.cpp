#include "app/RoundMemory.h"

#include <windows.h>

#include <cstring>

#include "app/FolderFile.h"
#include "app/RandomDraw.h"
#include "app/RoundFile.h"
#include "app/WallpaperList.h"
#include "settings/OptionData.h"
#include "util/MultibyteText.h"

namespace {

// Flags of each candidate position.
enum : unsigned char {
    kShownFlag = 1,    // shown in the round
    kDrawnFlag = 2,    // drawn in this run
    kDroppedFlag = 4,  // could not be set in this run
    kAvoidedFlag = 8,  // one of the paths the draw under way passes over
};

// The round file of each folder the run walked.
struct FolderRound {
    bool kept;
    char path[kPathBufferSize];
    char key[kPathBufferSize];
};
FolderRound g_rounds[kMaxFolders];
int g_roundCount = 0;
char g_lastPicture[kPathBufferSize];
bool g_lastSetNow = false;
unsigned char* g_flags = nullptr;
int g_slotCount = 0;

struct DrawRule {
    RoundEligibility eligible;
    void* context;
    const char* const* avoid;
    int avoidCount;
};

bool IsAvoided(const DrawRule& rule, const char* path)
{
    for (int i = 0; i < rule.avoidCount; ++i) {
        if (rule.avoid[i] != nullptr && std::strcmp(rule.avoid[i], path) == 0) {
            return true;
        }
    }
    return false;
}

// The paths to pass over are compared once per draw, not in every pass of
// its picks.
void MarkAvoided(const DrawRule& rule)
{
    for (int i = 0; i < g_slotCount && rule.avoidCount > 0; ++i) {
        if (IsAvoided(rule, GetWallpaperAt(i))) {
            g_flags[i] |= kAvoidedFlag;
        }
    }
}

void ClearAvoided()
{
    for (int i = 0; i < g_slotCount; ++i) {
        g_flags[i] &= static_cast<unsigned char>(~kAvoidedFlag);
    }
}

bool Qualifies(const DrawRule& rule, int index, unsigned char mustLack, const char* skip)
{
    if ((g_flags[index] & (mustLack | kDroppedFlag | kAvoidedFlag)) != 0) {
        return false;
    }
    return (skip == nullptr || std::strcmp(GetWallpaperAt(index), skip) != 0) &&
           (rule.eligible == nullptr || rule.eligible(index, rule.context) != 0);
}

// A folder drawn evenly among those with a position that qualifies, then a
// position of it, or -1.
int PickByFolder(const DrawRule& rule, unsigned char mustLack, const char* skip)
{
    int counts[kMaxFolders] = {};
    for (int i = 0; i < g_slotCount; ++i) {
        if (Qualifies(rule, i, mustLack, skip)) {
            ++counts[GetWallpaperFolderAt(i)];
        }
    }
    int folders = 0;
    for (int count : counts) {
        folders += count > 0 ? 1 : 0;
    }
    if (folders == 0) {
        return -1;
    }
    int folder = -1;
    for (int drawn = RandomIndex(folders); drawn >= 0;) {
        drawn -= counts[++folder] > 0 ? 1 : 0;
    }
    int remaining = RandomIndex(counts[folder]);
    for (int i = 0; i < g_slotCount; ++i) {
        if (GetWallpaperFolderAt(i) == folder && Qualifies(rule, i, mustLack, skip) && remaining-- == 0) {
            return i;
        }
    }
    return -1;
}

// A position drawn evenly among those that qualify, or -1: one pass counts
// them, a second finds the drawn one, so no list of them is kept.
int Pick(const DrawRule& rule, unsigned char mustLack, const char* skip)
{
    if (g_folderWeight != 0) {
        return PickByFolder(rule, mustLack, skip);
    }
    int count = 0;
    for (int i = 0; i < g_slotCount; ++i) {
        count += Qualifies(rule, i, mustLack, skip) ? 1 : 0;
    }
    if (count == 0) {
        return -1;
    }
    int remaining = RandomIndex(count);
    for (int i = 0; i < g_slotCount; ++i) {
        if (Qualifies(rule, i, mustLack, skip) && remaining-- == 0) {
            return i;
        }
    }
    return -1;
}

// Whether the round is over: every candidate that may still be drawn by
// anyone has been shown.
bool RoundIsOver()
{
    for (int i = 0; i < g_slotCount; ++i) {
        if ((g_flags[i] & (kShownFlag | kDroppedFlag | kAvoidedFlag)) == 0) {
            return false;
        }
    }
    return true;
}

// What was drawn in this run stays shown in the new round.
void StartNewRound()
{
    for (int i = 0; i < g_slotCount; ++i) {
        if ((g_flags[i] & kDrawnFlag) == 0) {
            g_flags[i] &= static_cast<unsigned char>(~kShownFlag);
        }
    }
}

// Each folder's file keeps its own pictures, so a folder that is not there in
// a run, whose file is neither read nor written then, keeps its round.
int WriteFolderRounds()
{
    int written = 0;
    int kept = 0;
    for (int folder = 0; folder < g_roundCount; ++folder) {
        const FolderRound& round = g_rounds[folder];
        if (!round.kept) {
            continue;
        }
        ++kept;
        int first = 0;
        int end = 0;
        GetWallpaperFolderRange(folder, &first, &end);
        written += WriteRoundFile(round.path, round.key, g_lastPicture, first, end, g_flags, kShownFlag);
    }
    return kept > 0 && written == kept ? 1 : 0;
}

}  // namespace

int g_folderWeight = 0;

int OpenRound(const char* dataDir, const char* const* folders, int folderCount)
{
    g_lastPicture[0] = '\0';
    g_lastSetNow = false;
    g_roundCount = 0;
    g_slotCount = GetWallpaperCount();
    g_flags = static_cast<unsigned char*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(g_slotCount + 1)));
    if (g_flags == nullptr) {
        g_slotCount = 0;
        return 0;
    }
    for (int folder = 0; folder < folderCount && folder < kMaxFolders; ++folder) {
        FolderRound& round = g_rounds[folder];
        round.kept = folders[folder] != nullptr && folders[folder][0] != '\0' &&
                     MakeRoundPath(dataDir, folders[folder], round.path);
        if (round.kept) {
            MakeFolderKey(folders[folder], round.key);
            // A folder given twice has one file, the first one's.
            for (int earlier = 0; earlier < folder && round.kept; ++earlier) {
                round.kept = !g_rounds[earlier].kept || std::strcmp(g_rounds[earlier].key, round.key) != 0;
            }
        }
        if (round.kept) {
            // Every folder's file names the same last picture, written
            // together; one added since has none.
            char last[kPathBufferSize] = {};
            int first = 0;
            int end = 0;
            GetWallpaperFolderRange(folder, &first, &end);
            ReadRoundFile(round.path, round.key, first, end, g_flags, kShownFlag, last);
            if (g_lastPicture[0] == '\0') {
                CopyPath(last, g_lastPicture);
            }
        }
    }
    g_roundCount = folderCount < kMaxFolders ? folderCount : kMaxFolders;
    return 1;
}

const char* GetRoundLastPicture()
{
    return g_lastPicture;
}

int DrawRoundPicture(int noRepeat, RoundEligibility eligible, void* context, const char* const* avoid,
                     int avoidCount)
{
    if (g_flags == nullptr) {
        return -1;
    }
    const DrawRule rule = {eligible, context, avoid, avoidCount};
    MarkAvoided(rule);
    int index = -1;
    if (noRepeat != 0) {
        index = Pick(rule, kShownFlag, nullptr);
        if (index < 0 && RoundIsOver()) {
            StartNewRound();
            index = Pick(rule, kShownFlag, g_lastPicture[0] != '\0' ? g_lastPicture : nullptr);
            if (index < 0) {
                index = Pick(rule, kShownFlag, nullptr);
            }
        }
    }
    if (index < 0) {
        index = Pick(rule, kDrawnFlag, nullptr);
    }
    if (index < 0) {
        index = Pick(rule, 0, nullptr);
    }
    if (rule.avoidCount > 0) {
        ClearAvoided();
    }
    if (index >= 0) {
        g_flags[index] |= kShownFlag | kDrawnFlag;
    }
    return index;
}

void DropRoundPicture(int index)
{
    if (g_flags != nullptr && index >= 0 && index < g_slotCount) {
        g_flags[index] = kDroppedFlag;
    }
}

void SetRoundLastPicture(int index)
{
    if (g_flags != nullptr && index >= 0 && index < g_slotCount) {
        lstrcpyA(g_lastPicture, GetWallpaperAt(index));
        g_lastSetNow = true;
    }
}

int CloseRound()
{
    int written = 0;
    if (g_flags != nullptr && g_lastSetNow) {
        written = WriteFolderRounds();
    }
    if (g_flags != nullptr) {
        HeapFree(GetProcessHeap(), 0, g_flags);
    }
    g_flags = nullptr;
    g_slotCount = 0;
    g_lastSetNow = false;
    return written;
}
