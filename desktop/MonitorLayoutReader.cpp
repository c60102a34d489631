/*
 * Hands a monitor-layout read to a parked thread and collects the result later. Two auto-reset
 * events pass g_layout and g_count across: the reader writes them between g_asked and g_read, the
 * caller takes them after g_read. The flags have no lock, so calls must not overlap.
 */
#include "desktop/MonitorLayoutReader.h"

#include <windows.h>

namespace {

HANDLE g_asked = nullptr;
HANDLE g_read = nullptr;
bool g_reading = false;
bool g_startStopped = false;
MonitorLayout g_layout;
int g_count = 0;

DWORD WINAPI ReadOnRequest(void*)
{
    // StartReader's wait consumes this first signal, so the next one means a finished read.
    SetEvent(g_read);
    for (;;) {
        WaitForSingleObject(g_asked, INFINITE);
        g_count = ReadMonitorLayout(&g_layout);
        SetEvent(g_read);
    }
}

bool StartReader()
{
    if (g_asked != nullptr) {
        return true;
    }
    if (g_startStopped) {
        return false;
    }
    HANDLE asked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE read = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Set before the thread exists, since it signals g_read at once.
    g_asked = asked;
    g_read = read;
    HANDLE thread = asked != nullptr && read != nullptr ? CreateThread(nullptr, 64 * 1024, ReadOnRequest, nullptr,
                                                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                                                        : nullptr;
    if (thread == nullptr) {
        if (asked != nullptr) {
            CloseHandle(asked);
        }
        if (read != nullptr) {
            CloseHandle(read);
        }
        // Null again, so a later call retries.
        g_asked = nullptr;
        g_read = nullptr;
        return false;
    }
    // Kept for the life of the process, with its events. Once it has begun
    // no module loaded later is called for it.
    WaitForSingleObject(read, INFINITE);
    CloseHandle(thread);
    return true;
}

}  // namespace

void StopStartingMonitorLayoutReader()
{
    // A reader already running still serves, as StartReader tests g_asked first.
    g_startStopped = true;
}

void BeginReadingMonitorLayout()
{
    if (!g_reading && StartReader()) {
        g_reading = true;
        SetEvent(g_asked);
    }
}

int FinishReadingMonitorLayout(MonitorLayout* layout)
{
    if (!g_reading) {
        return ReadMonitorLayout(layout);
    }
    WaitForSingleObject(g_read, INFINITE);
    g_reading = false;
    // The swap moves the rectangles without copying; the caller's old ones land in g_layout and
    // are cleared.
    layout->places.swap(g_layout.places);
    layout->bounds = g_layout.bounds;
    g_layout.places.clear();
    return g_count;
}
