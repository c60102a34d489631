// GetPluginInfo for the test plug-ins.
#pragma once

#include <windows.h>

#include "plugins/common/PluginText.h"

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
    return CopyPluginText(text, buffer, bufferSize);
}
