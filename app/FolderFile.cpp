/*
 * Gives each wallpaper folder a stable file name by reducing its path to a key, hashing the key
 * and setting the hash between a prefix and a suffix.
 */
#include "app/FolderFile.h"

#include <windows.h>

#include "util/MultibyteText.h"
#include "util/OverLimitNotice.h"

namespace {

bool IsLeadByte(unsigned char byte)
{
    return (byte >= 0x80 && byte <= 0xA0) || byte >= 0xE0;
}

DWORD HashFnv1a(const char* text)
{
    DWORD hash = 2166136261u;
    for (; *text != '\0'; ++text) {
        hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
    }
    return hash;
}

}  // namespace

void MakeFolderKey(const char* walkDir, char* key)
{
    CopyPath(walkDir, key);
    int length = lstrlenA(key);
    // Turns "C:\PICS\" into "C:\PICS" but keeps "C:\", which would mean something else without its
    // backslash.
    if (length > 1 && EndsWithSeparator(key) && key[length - 2] != ':') {
        key[--length] = '\0';
    }
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(key[i]);
        if (IsLeadByte(byte)) {
            // The second byte can have the value of a lower-case letter, and changing it would
            // make another character.
            ++i;
        } else if (byte >= 'a' && byte <= 'z') {
            key[i] = static_cast<char>(byte - 'a' + 'A');
        }
    }
}

int MakeFolderFilePath(const char* dataDir, const char* walkDir, const char* prefix, const char* suffix, char* out)
{
    char key[kPathBufferSize];
    MakeFolderKey(walkDir, key);
    // Eight digits and the terminator leave 55 characters for prefix and suffix together.
    char name[64];
    wsprintfA(name, "%s%08lX%s", prefix, static_cast<unsigned long>(HashFnv1a(key)), suffix);
    return JoinPath(dataDir, name, out);
}

void NoteFolderFileOverLimit(const char* path)
{
    NoteFileOverLimitAt(path);
}
