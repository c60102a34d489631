#include "app/FormatMemory.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "app/FolderFile.h"
#include "util/AtomicFile.h"
#include "util/MultibyteText.h"
#include "util/SmallFile.h"

namespace {

const char kFileName[] = "plugin-formats.txt";
const char kHeader[] = "Velmora formats 1\r\n";
const char kFolder[] = "folder\t";
const char kList[] = "list\t";
const char kEnd[] = "end\r\n";
constexpr DWORD kMaxFileBytes = 4096;

// The folder as the file names it: its full path, as the walk of the
// plug-ins takes a relative one from the current directory.
void MakePluginFolderKey(const char* pluginDir, char* key)
{
    char full[kPathBufferSize];
    const DWORD length = GetFullPathNameA(pluginDir, kPathBufferSize, full, nullptr);
    MakeFolderKey(length > 0 && length < static_cast<DWORD>(kPathBufferSize) ? full : pluginDir, key);
}

// The field after `tag` on the line at `*at`, up to its CRLF, moving `*at`
// past it; false when the line is not `tag`, a field of 1 to 260 bytes
// without control characters, and CRLF.
bool TakeLine(const std::string& text, size_t* at, const char* tag, std::string* field)
{
    const size_t tagLength = std::strlen(tag);
    if (text.compare(*at, tagLength, tag) != 0) {
        return false;
    }
    const size_t start = *at + tagLength;
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos || end == start || end - start > static_cast<size_t>(kMaxPathChars)) {
        return false;
    }
    for (size_t i = start; i < end; ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x20) {
            return false;
        }
    }
    field->assign(text, start, end - start);
    *at = end + 2;
    return true;
}

bool ReadFormatsFile(const char* path, std::string* folder, std::string* list)
{
    std::string text;
    if (ReadSmallFile(path, kMaxFileBytes, &text) != kSmallFileRead) {
        return false;
    }
    try {
        size_t at = sizeof kHeader - 1;
        return text.compare(0, at, kHeader) == 0 && TakeLine(text, &at, kFolder, folder) &&
               TakeLine(text, &at, kList, list) && text.compare(at, std::string::npos, kEnd) == 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

int ReadKeptFormats(const char* dataDir, const char* pluginDir, char* list)
{
    char path[kPathBufferSize];
    if (dataDir == nullptr || JoinPath(dataDir, kFileName, path) == 0) {
        return 0;
    }
    char key[kPathBufferSize];
    MakePluginFolderKey(pluginDir, key);
    std::string folder;
    std::string kept;
    if (!ReadFormatsFile(path, &folder, &kept) || folder != key) {
        return 0;
    }
    lstrcpyA(list, kept.c_str());
    return 1;
}

int KeepFormats(const char* dataDir, const char* pluginDir, const char* list)
{
    char path[kPathBufferSize];
    if (dataDir == nullptr || JoinPath(dataDir, kFileName, path) == 0) {
        return 0;
    }
    char kept[kPathBufferSize];
    if (ReadKeptFormats(dataDir, pluginDir, kept) && std::strcmp(kept, list) == 0) {
        return 1;
    }
    char key[kPathBufferSize];
    MakePluginFolderKey(pluginDir, key);
    try {
        std::string text = std::string(kHeader) + kFolder + key + "\r\n" + kList + list + "\r\n" + kEnd;
        // Losing it to a power failure costs one run the overlap.
        return ReplaceFileAtomically(path, WriteTextToFile, &text, false);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
