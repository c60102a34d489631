#include "util/ExactName.h"

#include <windows.h>

#include "util/MultibyteText.h"

namespace {

// Every code page the program runs with spells ASCII as itself; most names
// are ASCII, and the walk should not pay the conversion for them.
int CopyAscii(const wchar_t* text, char* out, int outSize)
{
    int i = 0;
    for (; text[i] != L'\0'; ++i) {
        if (text[i] >= 0x80 || i + 1 >= outSize) {
            return -1;
        }
        out[i] = static_cast<char>(text[i]);
    }
    out[i] = '\0';
    return i;
}

}  // namespace

int ToExactAnsi(const wchar_t* text, char* out, int outSize)
{
    if (text == nullptr || out == nullptr || outSize <= 0) {
        return -1;
    }
    const int ascii = CopyAscii(text, out, outSize);
    if (ascii >= 0) {
        return ascii;
    }
    // WC_NO_BEST_FIT_CHARS turns every character that does not come back as
    // itself into the default character, which usedDefault then reports.
    BOOL usedDefault = FALSE;
    const int bytes =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, out, outSize, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault) {
        return -1;
    }
    return bytes - 1;
}

int ExactEntryName(const wchar_t* longName, const wchar_t* shortName, char* out)
{
    const int length = ToExactAnsi(longName, out, kPathBufferSize);
    if (length > 0) {
        return length;
    }
    if (shortName == nullptr || shortName[0] == L'\0') {
        return 0;
    }
    const int shortLength = ToExactAnsi(shortName, out, kPathBufferSize);
    return shortLength > 0 ? shortLength : 0;
}

int ExactPathSpelling(const wchar_t* path, char* out)
{
    if (path == nullptr || out == nullptr || path[0] == L'\0') {
        return 0;
    }
    char spelled[kPathBufferSize];
    if (ToExactAnsi(path, spelled, kPathBufferSize) >= 0) {
        lstrcpyA(out, spelled);
        return 1;
    }
    wchar_t shortPath[kPathBufferSize];
    const DWORD length = GetShortPathNameW(path, shortPath, kPathBufferSize);
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) {
        return 0;
    }
    if (ToExactAnsi(shortPath, spelled, kPathBufferSize) < 0) {
        return 0;
    }
    lstrcpyA(out, spelled);
    return 1;
}
