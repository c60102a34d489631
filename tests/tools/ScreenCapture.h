// Saving what the screen shows as a PNG file.
#pragma once

// Copies the whole screen of the calling thread's desktop (under Wine a
// virtual desktop when the process runs in one) and writes it to `path` as
// an 8-bit RGB PNG of the screen's size. Returns 1 on success, 0 when the
// screen cannot be read or the file cannot be written.
int SaveScreenAsPng(const char* path);
