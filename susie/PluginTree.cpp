#include "susie/PluginTree.h"

#include <windows.h>

#include <new>

#include "susie/ExtensionList.h"
#include "susie/SusiePluginManager.h"
#include "util/DirectoryWalk.h"
#include "util/MultibyteText.h"
#include "util/ProgramMessage.h"

namespace {

constexpr int kWalkDepth = 5;

// The loader runs a walk of a few folders and the load errors' boxes.
constexpr SIZE_T kLoaderStackBytes = 256 * 1024;

struct TreeLoad {
    HANDLE begin;     // auto-reset: a load is asked for
    HANDLE finished;  // auto-reset: the load asked for is done
    bool tried;       // the thread was started, or could not be
    bool running;     // the thread waits for loads
    bool underWay;    // begun and not finished
    char dir[kPathBufferSize];
    char list[kPathBufferSize];
    CSusiePluginManager* manager;
};

// Written by one side while the other waits on an event: the events order
// every access.
TreeLoad g_load;

DWORD WINAPI LoaderThread(void*)
{
    // Running here, the thread is past every module's thread attach.
    SetEvent(g_load.finished);
    for (;;) {
        WaitForSingleObject(g_load.begin, INFINITE);
        g_load.manager = LoadPluginTree(g_load.dir, g_load.list);
        SetEvent(g_load.finished);
    }
}

}  // namespace

CSusiePluginManager* LoadPluginTree(const char* pluginDir, char* list)
{
    // Declared outside the try so that a bad_alloc after construction still returns the manager.
    CSusiePluginManager* manager = nullptr;
    try {
        manager = new CSusiePluginManager;
        EnumFiles(pluginDir, "spi", kWalkDepth, AddPlugin, manager);
        MakeExtensionList(list, manager);
    } catch (const std::bad_alloc&) {
        ShowProgramMessage(nullptr, "CSusiePluginManagerオブジェクト生成に失敗しました", "ERROR", MB_OK);
    }
    return manager;
}

bool StartPluginTreeLoader()
{
    // Later, plug-ins may be loaded, whose DllMain a new thread would run.
    if (g_load.tried) {
        return g_load.running;
    }
    g_load.tried = true;
    g_load.begin = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_load.finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (g_load.begin == nullptr || g_load.finished == nullptr) {
        return false;
    }
    // The thread lives as long as the process: its handle is not needed.
    HANDLE thread =
        CreateThread(nullptr, kLoaderStackBytes, LoaderThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return false;
    }
    CloseHandle(thread);
    // Until it has begun it would still run the DllMain of modules loaded meanwhile.
    WaitForSingleObject(g_load.finished, INFINITE);
    g_load.running = true;
    return true;
}

bool BeginLoadingPluginTree(const char* pluginDir)
{
    if (!g_load.running || g_load.underWay || pluginDir == nullptr || lstrlenA(pluginDir) > kMaxPathChars) {
        return false;
    }
    CopyPath(pluginDir, g_load.dir);
    lstrcpyA(g_load.list, "bmp;");
    g_load.manager = nullptr;
    g_load.underWay = true;
    SetEvent(g_load.begin);
    return true;
}

CSusiePluginManager* FinishLoadingPluginTree(char* list)
{
    if (!g_load.underWay) {
        return nullptr;
    }
    WaitForSingleObject(g_load.finished, INFINITE);
    g_load.underWay = false;
    lstrcpyA(list, g_load.list);
    return g_load.manager;
}
