/*
 * Builds two texts for a run's round file, one with nothing shown and one with a single bitmap
 * left to show, and reads back what a run left there. PrepareRoundStates comes first, since it
 * fills the path and texts the other functions use. It makes a real run to get the file's opening
 * lines, then walks the same folder to work out the picture keys. After that a caller writes a
 * state, lets a run happen and asks which picture the file names last.
 */
#include "bench/RoundStates.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/ChangeRun.h"
#include "app/RoundFile.h"
#include "app/RoundMemory.h"
#include "app/WallpaperList.h"
#include "bench/PictureTree.h"
#include "susie/ExtensionList.h"
#include "susie/SusiePluginManager.h"
#include "util/DirectoryWalk.h"

namespace {

// A file that cannot be opened leaves `text` as it was; otherwise its old content is replaced.
bool ReadText(const std::string& path, std::string* text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    text->clear();
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        text->append(buffer, read);
    }
    CloseHandle(file);
    return true;
}

std::string Hex(ULONGLONG value)
{
    char digits[20];
    // High half first, each padded to eight digits, so 0x1A2B3C4D5 gives 00000001A2B3C4D5: always
    // 16 digits and the terminator, within the 20 bytes.
    std::snprintf(digits, sizeof digits, "%08lX%08lX", static_cast<unsigned long>(value >> 32),
                  static_cast<unsigned long>(value & 0xFFFFFFFFu));
    return digits;
}

bool EndsWith(const char* text, const char* tail)
{
    const size_t length = std::strlen(text);
    const size_t tailLength = std::strlen(tail);
    // The length test comes first, or a shorter text would be read from before its start. Case is
    // ignored, so A.BMP ends with .bmp.
    return length >= tailLength && lstrcmpiA(text + length - tailLength, tail) == 0;
}

}  // namespace

bool PrepareRoundStates(const OptionData* option, const char* dataDir, RoundStates* states)
{
    char path[MAX_PATH + 1];
    if (!MakeRoundPath(dataDir, option->dir, path)) {
        std::printf("rounds: no round file name for %s\n", option->dir);
        return false;
    }
    states->path = path;
    // With an old file still there, a run that wrote nothing would pass for one that did.
    DeleteFileA(path);
    ChangeWallpaper(option, dataDir);
    std::string written;
    if (!ReadText(states->path, &written)) {
        std::printf("rounds: the run wrote no %s\n", path);
        return false;
    }
    // The header and the folder line, as the program writes them.
    const size_t first = written.find("\r\n");
    // The search resumes past the first line's two-byte ending; a missing first ending is passed
    // on as npos, which the next test catches.
    const size_t second = first == std::string::npos ? first : written.find("\r\n", first + 2);
    if (second == std::string::npos || written.compare(first + 2, 7, "folder\t") != 0) {
        std::printf("rounds: %s does not start with a header and a folder\n", path);
        return false;
    }
    const std::string head = written.substr(0, second + 2);
    states->early = head + "end\r\n";

    CSusiePluginManager manager;
    EnumFiles(option->plugin, "spi", kTreeDepth, AddPlugin, &manager);
    char extList[MAX_PATH + 1] = {};
    MakeExtensionList(extList, &manager);
    g_matchSize = 0;
    EnumFiles(option->dir, extList, kTreeDepth, AddWallpaper, &manager);
    std::string last;
    std::vector<ULONGLONG> keys;
    states->leftOut.clear();
    states->shown = 0;
    for (int i = 0; i < GetWallpaperCount(); ++i) {
        const char* candidate = GetWallpaperAt(i);
        // Only the first bitmap is left out; later ones count as shown, since leftOut is no longer
        // empty.
        if (states->leftOut.empty() && EndsWith(candidate, ".bmp")) {
            states->leftOut = candidate;
            continue;
        }
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(candidate, GetFileExInfoStandard, &data)) {
            continue;
        }
        const FileStamp stamp = {(static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                                 (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                     data.ftLastWriteTime.dwLowDateTime};
        // The first picture shown serves as the last one set, so the late text never names leftOut
        // there before a run.
        if (states->shown == 0) {
            last = std::string("last\t") + candidate + "\r\n";
        }
        keys.push_back(RoundPictureKey(candidate, stamp));
        ++states->shown;
    }
    // leftOut and the last line are string copies, so they outlive the list.
    ClearWallpaperList();
    if (states->leftOut.empty() || states->shown == 0) {
        std::printf("rounds: the tree lists no bitmap to leave out\n");
        return false;
    }
    std::sort(keys.begin(), keys.end());
    // unique drops only neighbouring duplicates, so the keys must be sorted first.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string shown = last;
    for (ULONGLONG key : keys) {
        shown += Hex(key) + "\r\n";
    }
    states->late = head + shown + "end\r\n";
    return true;
}

// CREATE_ALWAYS empties an existing file, so a shorter text leaves no tail of a longer one. A
// partial write counts as failure.
bool WriteRoundState(const RoundStates& states, const std::string& text)
{
    HANDLE file = CreateFileA(states.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size();
    CloseHandle(file);
    return whole;
}

bool LateRunSetLeftOut(const RoundStates& states)
{
    std::string text;
    // The line breaks on both sides make the whole line match, not just the start of a longer
    // path.
    return ReadText(states.path, &text) && text.find("\r\nlast\t" + states.leftOut + "\r\n") != std::string::npos;
}

std::string RoundLastPicture(const RoundStates& states)
{
    std::string text;
    const size_t at = ReadText(states.path, &text) ? text.find("\r\nlast\t") : std::string::npos;
    if (at == std::string::npos) {
        return "";
    }
    // Seven is the line break (2) plus "last" and its tab (5): a match at 20 puts the path at 27.
    const size_t start = at + 7;
    return text.substr(start, text.find("\r\n", start) - start);
}
