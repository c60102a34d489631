/*
 * Fills a new manager through the AddPlugin walk callback, then builds the extension list from it;
 * the order matters because the list is made from the loaded plug-ins.
 */
#include "susie/PluginTree.h"

#include <windows.h>

#include <new>

#include "susie/ExtensionList.h"
#include "susie/SusiePluginManager.h"
#include "util/DirectoryWalk.h"
#include "util/ProgramMessage.h"

namespace {

constexpr int kWalkDepth = 5;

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
