/*
 * Keeps one process-wide list of modules that faulted, matched by handle or by full path without
 * regard to case. Entries come from faults in this process, from crashes of earlier starts and
 * from merges. A lookup is not passive: a match marks the entry as passed over, and only entries
 * so marked are handed out for a message, each once. Entries are never removed.
 */
#include "susie/FaultedModules.h"

#include <new>
#include <vector>

#include "util/MultibyteText.h"

namespace {

struct FaultedModule {
    // Null when the module is known by path alone, after an earlier crash or a merge; only a path
    // lookup finds it then.
    HMODULE module;
    char path[kPathBufferSize];
    bool passedOver;
    bool named;    // a message named it
    bool earlier;  // an earlier start died in it
};

std::vector<FaultedModule> g_faulted;

void FullPath(const char* path, char* out)
{
    const DWORD length = GetFullPathNameA(path, kPathBufferSize, out, nullptr);
    // A result of the buffer's size or more is the space needed, not a length written, so the path
    // is kept as given.
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) {
        CopyPath(path, out);
    }
}

void Record(HMODULE module, const char* path, bool passedOver, bool earlier)
{
    if (module != nullptr && IsFaultedModule(module)) {
        return;
    }
    if (path != nullptr && IsFaultedPath(path)) {
        return;
    }
    FaultedModule entry = {module, {}, passedOver, false, earlier};
    if (path != nullptr) {
        FullPath(path, entry.path);
    }
    try {
        g_faulted.push_back(entry);
    } catch (const std::bad_alloc&) {
        // The plug-in object keeps its own mark; only later managers lose it.
    }
}

}  // namespace

void RecordFaultedModule(HMODULE module, const char* path)
{
    Record(module, path, true, false);
}

void RecordEarlierCrash(const char* path)
{
    // Passed over only once a plug-in tree that holds it is loaded.
    Record(nullptr, path, false, true);
}

bool IsFaultedPath(const char* path)
{
    if (path == nullptr || g_faulted.empty()) {
        return false;
    }
    char full[kPathBufferSize];
    FullPath(path, full);
    for (FaultedModule& entry : g_faulted) {
        if (lstrcmpiA(entry.path, full) == 0) {
            entry.passedOver = true;
            return true;
        }
    }
    return false;
}

bool IsFaultedModule(HMODULE module)
{
    if (module == nullptr) {
        return false;
    }
    for (FaultedModule& entry : g_faulted) {
        if (entry.module == module) {
            entry.passedOver = true;
            return true;
        }
    }
    return false;
}

int TakePassedOverModules(char* text, int size, bool earlier)
{
    text[0] = '\0';
    int used = 0;
    int taken = 0;
    for (FaultedModule& entry : g_faulted) {
        if (!entry.passedOver || entry.named || entry.earlier != earlier) {
            continue;
        }
        const int separator = taken > 0 ? 2 : 0;
        // The sum must stay below `size` to leave room for the terminator: with size 10 and two
        // paths of 4 characters, 4 + 2 + 4 = 10 skips the second.
        const int length = lstrlenA(entry.path);
        // One that does not fit is named by a later call.
        if (used + separator + length >= size) {
            continue;
        }
        entry.named = true;
        if (separator != 0) {
            lstrcpyA(text + used, "\r\n");
        }
        lstrcpyA(text + used + separator, entry.path);
        used += separator + length;
        ++taken;
    }
    return taken;
}

int CountFaultedModules()
{
    return static_cast<int>(g_faulted.size());
}

// Marks nothing, unlike the lookups, so walking the indexes below CountFaultedModules() leaves
// what later messages name unchanged.
bool GetFaultedModule(int index, char* path, bool* earlier, bool* passedOver)
{
    if (index < 0 || static_cast<size_t>(index) >= g_faulted.size()) {
        return false;
    }
    const FaultedModule& entry = g_faulted[static_cast<size_t>(index)];
    CopyPath(entry.path, path);
    *earlier = entry.earlier;
    *passedOver = entry.passedOver;
    return true;
}

void MergeFaultedModule(const char* path, bool earlier, bool passedOver)
{
    char full[kPathBufferSize];
    FullPath(path, full);
    // Searched here rather than through IsFaultedPath, which would mark the entry even when
    // `passedOver` is false.
    for (FaultedModule& entry : g_faulted) {
        if (lstrcmpiA(entry.path, full) == 0) {
            entry.passedOver = entry.passedOver || passedOver;
            return;
        }
    }
    Record(nullptr, full, passedOver, earlier);
}
