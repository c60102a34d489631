// What the process's heaps hold, from a walk of every block.
#pragma once

#include <windows.h>

struct HeapUsage {
    SIZE_T busyBytes;       // data and overhead of the blocks in use
    SIZE_T committedBytes;  // memory the heaps' regions have committed
};

// Walks every heap of the process (GetProcessHeaps, HeapWalk), each locked
// while it is walked. Heaps that cannot be walked add nothing.
HeapUsage MeasureHeaps();
