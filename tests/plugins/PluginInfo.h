// GetPluginInfo for the test plug-ins.
#pragma once

#include <windows.h>

#include <cstring>

struct PluginTexts {
    const char* description;  // info number 1
    const char* filter;       // info number 2
    const char* format;       // info number 3
};

// Copies the text for `infoNumber`, cut to the buffer and always terminated;
// returns its length, 0 for unknown numbers.
inline int AnswerPluginInfo(const PluginTexts& texts, int infoNumber, LPSTR buffer, int bufferSize)
{
    const char* text = nullptr;
    switch (infoNumber) {
    case 0:
        text = "00IN";
        break;
    case 1:
        text = texts.description;
        break;
    case 2:
        text = texts.filter;
        break;
    case 3:
        text = texts.format;
        break;
    default:
        return 0;
    }
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(bufferSize - 1)) {
        length = static_cast<size_t>(bufferSize - 1);
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
