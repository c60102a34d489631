/*
 * Walks byte strings from their start, since only the bytes before it tell whether a byte is a
 * character or the second half of one. The separator search, the end test and the lowercasing
 * share one lead-byte rule, and JoinPath depends on it through EndsWithSeparator. CopyPath cuts by
 * bytes alone and may split a pair, which CutToWholeCharacters avoids.
 */
#include "util/MultibyteText.h"

#include <windows.h>

#include <cstring>

namespace {

// The gap, 0xA1-0xDF, holds the single-byte katakana of Shift_JIS, which the walks must step over
// one byte at a time.
bool StartsTwoByteCharacter(unsigned char c)
{
    return (c >= 0x80 && c <= 0xA0) || c >= 0xE0;
}

}  // namespace

int FindLastSeparator(int length, const char* s)
{
    if (s == nullptr || length <= 0) {
        return 0;
    }
    int last = -1;
    for (int i = 0; i < length;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (StartsTwoByteCharacter(c)) {
            // A lead byte at length - 1 moves i past length, which ends the loop with the second
            // byte unread.
            i += 2;
            continue;
        }
        if (c == '\\') {
            last = i;
        }
        ++i;
    }
    if (last <= 0) {
        return 0;
    }
    // "C:\a.txt" with length 8 gives 3, the start of the name; "C:\" with length 3 gives 2, the
    // separator itself.
    return last + 1 < length ? last + 1 : last;
}

bool EndsWithSeparator(const char* s)
{
    if (s == nullptr) {
        return false;
    }
    bool separator = false;
    for (int i = 0; s[i] != '\0';) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (StartsTwoByteCharacter(c)) {
            separator = false;
            // A lead byte right before the terminator counts as one byte, or the walk would step
            // over the terminator.
            i += s[i + 1] != '\0' ? 2 : 1;
            continue;
        }
        separator = c == '\\';
        ++i;
    }
    return separator;
}

int CopyPath(const char* src, char* dst)
{
    if (src == nullptr || dst == nullptr) {
        return 0;
    }
    int n = lstrlenA(src);
    if (n > kMaxPathChars) {
        n = kMaxPathChars;
    }
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
    return n;
}

void CutToWholeCharacters(char* text)
{
    if (text == nullptr) {
        return;
    }
    int end = 0;
    while (text[end] != '\0') {
        const int step = IsDBCSLeadByte(static_cast<BYTE>(text[end])) && text[end + 1] != '\0' ? 2 : 1;
        // With 259 bytes kept, a two-byte character would make 261, so the text ends at 259.
        if (end + step > kMaxPathChars) {
            break;
        }
        end += step;
    }
    text[end] = '\0';
}

void MbsToLower(char* s)
{
    if (s == nullptr) {
        return;
    }
    const int length = lstrlenA(s);
    for (int i = 0; i < length;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (StartsTwoByteCharacter(c)) {
            i += 2;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            s[i] = static_cast<char>(c + ('a' - 'A'));
        }
        ++i;
    }
}

int JoinPath(const char* dir, const char* name, char* out)
{
    if (dir == nullptr || name == nullptr || out == nullptr) {
        return 0;
    }
    // Every file of a walk is joined: no call into the system for it.
    const bool separator = EndsWithSeparator(dir);
    const size_t dirLength = std::strlen(dir);
    const size_t nameLength = std::strlen(name);
    if (dirLength + (separator ? 0 : 1) + nameLength > static_cast<size_t>(kMaxPathChars)) {
        return 0;
    }
    std::memcpy(out, dir, dirLength);
    size_t at = dirLength;
    if (!separator) {
        out[at++] = '\\';
    }
    std::memcpy(out + at, name, nameLength + 1);
    return 1;
}
