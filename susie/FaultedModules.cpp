/*
 * Keeps a process-wide list of faulted modules, matched by handle or by full path. A successful
 * lookup also marks the entry as passed over; TakePassedOverModules reports marked entries and
 * clears the marks. Nothing here locks the list, so its callers must share one thread.
 */
#include "susie/FaultedModules.h"

#include <new>
#include <vector>

#include "util/MultibyteText.h"

namespace {

struct FaultedModule {
    HMODULE module;
    char path[kPathBufferSize];
    bool passedOver;
};

std::vector<FaultedModule> g_faulted;

void FullPath(const char* path, char* out)
{
    const DWORD length = GetFullPathNameA(path, kPathBufferSize, out, nullptr);
    // 0 is a failure, 261 or more a path that did not fit; the path as given then serves.
    if (length == 0 || length >= static_cast<DWORD>(kPathBufferSize)) {
        CopyPath(path, out);
    }
}

}  // namespace

void RecordFaultedModule(HMODULE module, const char* path)
{
    // Both lookups re-mark an entry they find, so a repeated fault is reported again without a
    // duplicate.
    if (module != nullptr && IsFaultedModule(module)) {
        return;
    }
    if (path != nullptr && IsFaultedPath(path)) {
        return;
    }
    FaultedModule entry = {module, {}, true};
    if (path != nullptr) {
        FullPath(path, entry.path);
    }
    try {
        g_faulted.push_back(entry);
    } catch (const std::bad_alloc&) {
        // The plug-in object keeps its own mark; only later managers lose it.
    }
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

int TakePassedOverModules(char* text, int size)
{
    text[0] = '\0';
    int used = 0;
    int taken = 0;
    for (FaultedModule& entry : g_faulted) {
        if (!entry.passedOver) {
            continue;
        }
        // Cleared before the size check, so a path that does not fit is forgotten too.
        entry.passedOver = false;
        const int separator = taken > 0 ? 2 : 0;
        const int length = lstrlenA(entry.path);
        // With size 10 and one 4-character path written, another needs 4 + 2 + 4 = 10, leaving no
        // byte for the terminator.
        if (used + separator + length >= size) {
            continue;
        }
        if (separator != 0) {
            lstrcpyA(text + used, "\r\n");
        }
        lstrcpyA(text + used + separator, entry.path);
        used += separator + length;
        ++taken;
    }
    return taken;
}
