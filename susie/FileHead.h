// The first bytes of a file, as Susie plug-ins are shown them.
#pragma once

#include <windows.h>

#include "susie/SusieApi.h"

// Fills `head` (kSusieHeadSize bytes) with the start of the file at `path`,
// zero-padded when the file is shorter. The file is opened for reading
// without sharing. Returns 1 when it was opened; 0 when `path` is null or the
// file cannot be opened (missing, no access, held open by another program),
// and `head` is then all zeros.
int ReadFileHead(const char* path, BYTE* head);
