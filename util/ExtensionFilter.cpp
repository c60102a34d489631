/*
 * Tests a file name's extension against a semicolon-separated list, ignoring case; the list is
 * read piece by piece, and each piece of fitting length goes through the substring search.
 */
#include "util/ExtensionFilter.h"

#include <windows.h>

#include <cstring>

#include "util/MultibyteText.h"

namespace {

constexpr int kEntryBufferSize = 32;

}  // namespace

const char* MbsStrStrI(const char* s, const char* find)
{
    if (s == nullptr || find == nullptr) {
        return nullptr;
    }
    char text[kPathBufferSize];
    char pattern[kPathBufferSize];
    CopyPath(s, text);
    CopyPath(find, pattern);
    MbsToLower(text);
    MbsToLower(pattern);
    const char* hit = std::strstr(text, pattern);
    // The offset found in the lowered copy is applied to the caller's text, so lowering must keep
    // every byte position.
    return hit != nullptr ? s + (hit - text) : nullptr;
}

int MatchExtension(const char* fileName, const char* extList)
{
    if (fileName == nullptr || extList == nullptr) {
        return 0;
    }
    const char* dot = std::strrchr(fileName, '.');
    if (dot == nullptr) {
        return 0;
    }
    const char* extension = dot + 1;
    const size_t extensionLength = std::strlen(extension);

    const char* piece = extList;
    for (;;) {
        const char* end = std::strchr(piece, ';');
        const size_t length = end != nullptr ? static_cast<size_t>(end - piece) : std::strlen(piece);
        // Pieces that the entry buffer cannot hold are no entries.
        if (length > 0 && length < kEntryBufferSize && length == extensionLength) {
            char entry[kEntryBufferSize];
            std::memcpy(entry, piece, length);
            entry[length] = '\0';
            if (MbsStrStrI(extension, entry) != nullptr) {
                return 1;
            }
        }
        if (end == nullptr) {
            return 0;
        }
        piece = end + 1;
    }
}
