#include "util/ExtensionFilter.h"

#include <windows.h>

#include <cstring>

#include "util/MultibyteText.h"

namespace {

constexpr int kEntryBufferSize = 32;

// `length` bytes of `text` into `out`, zero-terminated, lowered as
// MbsToLower lowers them: 'A'-'Z' only, never the second byte of a
// two-byte character. Every file of a walk is matched: no call into the
// system for it.
void LowerCopy(const char* text, size_t length, char* out)
{
    for (size_t i = 0; i < length;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        const bool twoBytes = (c >= 0x80 && c <= 0xA0) || c >= 0xE0;
        if (twoBytes && i + 1 < length) {
            out[i] = text[i];
            out[i + 1] = text[i + 1];
            i += 2;
        } else {
            ++i;
        }
    }
    out[length] = '\0';
}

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
    // No entry is longer: the buffer holds at most 31 characters.
    if (extensionLength == 0 || extensionLength >= static_cast<size_t>(kEntryBufferSize)) {
        return 0;
    }
    char lowered[kEntryBufferSize];
    LowerCopy(extension, extensionLength, lowered);

    const char* piece = extList;
    for (;;) {
        const char* end = std::strchr(piece, ';');
        const size_t length = end != nullptr ? static_cast<size_t>(end - piece) : std::strlen(piece);
        // Of equal length, MbsStrStrI finds the entry only where both
        // lowered texts are equal.
        if (length == extensionLength) {
            char entry[kEntryBufferSize];
            LowerCopy(piece, length, entry);
            if (std::memcmp(entry, lowered, length) == 0) {
                return 1;
            }
        }
        if (end == nullptr) {
            return 0;
        }
        piece = end + 1;
    }
}
