/*
 * Copies a text into a buffer of limited size, keeping one byte for the terminator.
 */
#include "plugins/common/PluginText.h"

#include <cstring>

int CopyPluginText(const char* text, LPSTR buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    size_t length = std::strlen(text);
    // With a 4-byte buffer, "abcdef" is cut to "abc" and 3 is returned.
    if (length > static_cast<size_t>(bufferSize - 1)) {
        length = static_cast<size_t>(bufferSize - 1);
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
