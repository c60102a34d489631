#include "susie/SusiePluginManager.h"

#include <new>

#include "susie/FileHead.h"
#include "util/ProgramMessage.h"

CSusiePluginManager::CSusiePluginManager() = default;

CSusiePluginManager::~CSusiePluginManager()
{
    Clear();
}

int CSusiePluginManager::Add(const char* modulePath)
{
    CSusiePlugin* plugin = new (std::nothrow) CSusiePlugin;
    if (plugin == nullptr) {
        return 0;
    }
    if (modulePath != nullptr) {
        lstrcpynA(plugin->path, modulePath, kPathBufferSize);
    }
    const int loaded = plugin->Load();
    if (loaded != 1) {
        delete plugin;
        return loaded < 0 ? -1 : 0;
    }
    try {
        plugins.push_back(plugin);
    } catch (const std::bad_alloc&) {
        delete plugin;
        return 0;
    }
    return 1;
}

CSusiePlugin* CSusiePluginManager::GetAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= plugins.size()) {
        return nullptr;
    }
    return plugins[static_cast<size_t>(index)];
}

CSusiePlugin* CSusiePluginManager::FindSupported(const char* path)
{
    // One read serves every plug-in; a file that cannot be opened reaches none.
    BYTE head[kSusieHeadSize];
    if (plugins.empty() || ReadFileHead(path, head) == 0) {
        return nullptr;
    }
    return FindSupportedHead(path, head);
}

CSusiePlugin* CSusiePluginManager::FindSupportedHead(const char* path, const BYTE* head)
{
    for (CSusiePlugin* plugin : plugins) {
        if (plugin->IsSupportedHead(path, head) != 0) {
            return plugin;
        }
    }
    return nullptr;
}

void CSusiePluginManager::Clear()
{
    for (CSusiePlugin* plugin : plugins) {
        delete plugin;
    }
    plugins.clear();
}

int AddPlugin(const char* dir, const char* fileName, CSusiePluginManager* manager)
{
    if (dir == nullptr || fileName == nullptr || manager == nullptr) {
        return 0;
    }
    char path[kPathBufferSize];
    // A longer path would be cut and then name another file.
    if (JoinPath(dir, fileName, path) == 0) {
        return 0;
    }
    const int added = manager->Add(path);
    // A plug-in that faulted is passed over without a word: a change run at
    // every logon would show it again and again.
    if (added < 0) {
        return 0;
    }
    if (added == 0) {
        ShowProgramMessageWithPath(nullptr, "", path, "Plugin - LoadError", MB_ICONERROR);
        return 0;
    }
    return 1;
}
