// Reading a small file whole, in one block.
#pragma once

#include <windows.h>

// Reads the file at `path` (sharing reads) into a block from the process
// heap and writes its length to `bytes`. The caller frees the block with
// HeapFree(GetProcessHeap(), 0, block). Null when the file is missing,
// cannot be read whole, is empty or holds more than `maxBytes` bytes;
// `bytes` is then left as it was.
BYTE* ReadWholeFile(const char* path, SIZE_T maxBytes, SIZE_T* bytes);
