#include "desktop/ScalingThreads.h"

#include <windows.h>

#include <algorithm>

namespace {

struct Pool {
    int running;
    HANDLE go[kMostScalingThreads];  // auto-reset: the thread has a job
    HANDLE finished;                 // auto-reset: the last thread of the job returned
    ScalingJob job;
    void* context;
    volatile LONG pending;           // threads of the job still in it; while starting, not yet begun
    int taken;
};

// Scaling needs little stack; Wine commits a thread's whole stack, and the
// threads idle for the rest of the process.
constexpr SIZE_T kStackBytes = 256 * 1024;

Pool g_pool;
bool g_started = false;

DWORD WINAPI PoolThread(void* parameter)
{
    const int index = static_cast<int>(reinterpret_cast<INT_PTR>(parameter));
    // Running here, the thread is past every module's thread attach.
    if (InterlockedDecrement(&g_pool.pending) == 0) {
        SetEvent(g_pool.finished);
    }
    for (;;) {
        WaitForSingleObject(g_pool.go[index], INFINITE);
        g_pool.job(g_pool.context, index);
        if (InterlockedDecrement(&g_pool.pending) == 0) {
            SetEvent(g_pool.finished);
        }
    }
}

int ProcessorCount()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return static_cast<int>(std::max<DWORD>(1, std::min<DWORD>(kMostScalingThreads, system.dwNumberOfProcessors)));
}

}  // namespace

int StartScalingThreads()
{
    if (g_started) {
        return g_pool.running;
    }
    g_started = true;
    g_pool.finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (g_pool.finished == nullptr) {
        return 0;
    }
    const int wanted = ProcessorCount();
    // The starter's own count keeps `pending` above 0 until every thread is made.
    g_pool.pending = 1;
    while (g_pool.running < wanted) {
        HANDLE& go = g_pool.go[g_pool.running];
        go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (go == nullptr) {
            break;
        }
        InterlockedIncrement(&g_pool.pending);
        // The thread lives as long as the process: its handle is not needed.
        HANDLE thread = CreateThread(nullptr, kStackBytes, PoolThread,
                                     reinterpret_cast<void*>(static_cast<INT_PTR>(g_pool.running)),
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == nullptr) {
            InterlockedDecrement(&g_pool.pending);
            CloseHandle(go);
            go = nullptr;
            break;
        }
        CloseHandle(thread);
        ++g_pool.running;
    }
    // A thread that has not begun yet would still run the DllMain of modules
    // loaded meanwhile.
    if (InterlockedDecrement(&g_pool.pending) != 0) {
        WaitForSingleObject(g_pool.finished, INFINITE);
    }
    return g_pool.running;
}

void StopStartingScalingThreads()
{
    g_started = true;
}

int BeginScalingJob(ScalingJob job, void* context, int count)
{
    const int taken = std::min(count, StartScalingThreads());
    g_pool.taken = std::max(0, taken);
    if (g_pool.taken == 0) {
        return 0;
    }
    g_pool.job = job;
    g_pool.context = context;
    g_pool.pending = g_pool.taken;
    for (int i = 0; i < g_pool.taken; ++i) {
        SetEvent(g_pool.go[i]);
    }
    return g_pool.taken;
}

void EndScalingJob()
{
    if (g_pool.taken > 0) {
        WaitForSingleObject(g_pool.finished, INFINITE);
        g_pool.taken = 0;
    }
}
