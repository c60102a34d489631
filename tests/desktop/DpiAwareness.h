// The DPI awareness of the tests that measure the program's windows.
#pragma once

// Makes the calling process aware of each monitor's DPI, as the program's
// manifest declares it, so that it measures in the same pixels; aware of
// the system's DPI where the system knows no more.
void AwareOfDpi();
