// Answering GetPluginInfo: a text copied into the host's buffer.
#pragma once

#include <windows.h>

// Copies `text` into `buffer` (`bufferSize` bytes), cut to fit and always
// terminated; returns the number of characters copied, 0 when `buffer` is
// null or `bufferSize` is 0 or less (nothing is written then).
int CopyPluginText(const char* text, LPSTR buffer, int bufferSize);
