/*
 * Lists the process's heap handles, then locks and walks one heap at a time, adding its entries to
 * two running totals.
 */
#include "bench/HeapUsage.h"

#include <vector>

HeapUsage MeasureHeaps()
{
    HeapUsage usage = {};
    // The 16 spare slots take heaps created between the two calls; when even more appear, the
    // result stays all zeros.
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    if (count > heaps.size()) {
        return usage;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i])) {
            continue;
        }
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
                usage.busyBytes += entry.cbData + entry.cbOverhead;
            } else if ((entry.wFlags & PROCESS_HEAP_REGION) != 0) {
                usage.committedBytes += entry.Region.dwCommittedSize;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return usage;
}
