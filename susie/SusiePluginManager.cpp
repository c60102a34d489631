/*
 * Owns the loaded plug-ins in load order and finds the first that accepts a file. AddPlugin joins
 * the path of a walked file and passes it to Add, which keeps an object only after a successful
 * Load. The Find methods lead to Ask, which puts the questions into one guarded chain, carries
 * failures back to the objects and picks the answer. The chain and its caller list are members
 * reused between questions, so a manager must not be asked from two threads at once.
 */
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
        // After 0 there is no module to unload; after -1 the destructor leaves a faulted one
        // loaded.
        delete plugin;
        return loaded < 0 ? -1 : 0;
    }
    try {
        plugins.push_back(plugin);
    } catch (const std::bad_alloc&) {
        // Here the module did load, so deleting the object also unloads it.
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
    // Without plug-ins the file is not even opened.
    if (plugins.empty() || ReadFileHead(path, head) == 0) {
        return nullptr;
    }
    return FindSupportedHead(path, head);
}

CSusiePlugin* CSusiePluginManager::FindSupportedHead(const char* path, const BYTE* head)
{
    return Ask(path, head, nullptr, nullptr);
}

CSusiePlugin* CSusiePluginManager::FindSupportedHeadWithInfo(const char* path, const BYTE* head,
                                                             SusiePictureInfo* info, int* infoResult)
{
    *infoResult = -1;
    return Ask(path, head, info, infoResult);
}

CSusiePlugin* CSusiePluginManager::Ask(const char* path, const BYTE* head, SusiePictureInfo* info, int* infoResult)
{
    // Both lists grow in step, so callers[i] is the plug-in behind chain[i].
    chain.clear();
    callers.clear();
    try {
        for (CSusiePlugin* plugin : plugins) {
            GuardedCall call = {};
            if (!plugin->PrepareIsSupported(path, head, &call)) {
                continue;
            }
            chain.push_back(call);
            callers.push_back(plugin);
            // Without a usable GetPictureInfo the question stands alone in the chain.
            if (info != nullptr && plugin->PrepareGetPictureInfo(path, info, &call)) {
                chain.push_back(call);
                callers.push_back(plugin);
            }
        }
    } catch (const std::bad_alloc&) {
        // The lists may differ in length here, but the next Ask clears both before using them.
        return nullptr;
    }
    const int found = CallGuardedChain(chain.data(), static_cast<int>(chain.size()));
    // Done before looking at `found`, since a plug-in may have failed before a later one answered,
    // or in its own follow-up.
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i].outcome == kGuardedFailed) {
            callers[i]->MarkFaulted();
        }
    }
    if (found < 0) {
        return nullptr;
    }
    const size_t after = static_cast<size_t>(found) + 1;
    // The next entry may belong to another plug-in. With A and C having both calls and B only
    // IsSupported, the chain is A, A info, B, C, C info; if B answers, found is 2 and entry 3 is
    // C's question, so *infoResult stays -1.
    if (info != nullptr && after < chain.size() && chain[after].followUp != 0 &&
        chain[after].outcome == kGuardedReturned) {
        *infoResult = chain[after].result;
    }
    // Returned even when its follow-up failed; it is then already marked faulted.
    return callers[static_cast<size_t>(found)];
}

// Pointers obtained from GetAt or the Find methods dangle afterwards.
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
        // Add also returns 0 when memory runs out, so this message can appear then too.
        ShowProgramMessageWithPath(nullptr, "", path, "Plugin - LoadError", MB_ICONERROR);
        return 0;
    }
    return 1;
}
