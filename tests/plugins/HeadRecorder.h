// Keeps what IsSupported was given, for the tests to read back through the
// exports FixtureIsSupportedCalls and FixtureLastHead.
#pragma once

#include <windows.h>

// Counts an IsSupported call and copies the head at address `data` (all
// zero when null); returns the copy.
const BYTE* RecordHead(DWORD data);
