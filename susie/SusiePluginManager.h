// The plug-ins loaded for one change run or one listing of formats.
#pragma once

#include <vector>

#include "susie/SusiePlugin.h"

class CSusiePluginManager {
public:
    CSusiePluginManager();
    virtual ~CSusiePluginManager();  // deletes every plug-in
    CSusiePluginManager(const CSusiePluginManager&) = delete;
    CSusiePluginManager& operator=(const CSusiePluginManager&) = delete;

    // Loads the module at `modulePath` (cut to 260 characters) and appends
    // it, exports or not. Returns 1 when appended; 0 when it does not load or
    // memory runs out; -1 when it faulted or hung while loading or before in
    // this process (see CSusiePlugin::Load). The manager is unchanged unless 1.
    int Add(const char* modulePath);

    // The plug-in at `index` in load order, or null outside 0..count-1.
    CSusiePlugin* GetAt(int index);

    // The first plug-in in load order that reads the file, or null; the
    // plug-ins after it are not asked. The file's head is read once for all.
    CSusiePlugin* FindSupported(const char* path);

    // The same for a file whose head the caller has read already (see
    // ReadFileHead), so that the file is not opened once per plug-in. The
    // plug-ins are asked in one handoff to the guard's worker.
    CSusiePlugin* FindSupportedHead(const char* path, const BYTE* head);

    // FindSupportedHead, with the plug-in found asked in the same handoff for
    // GetPictureInfo(path, 0, 0, info); *infoResult gets what its
    // CallGetPictureInfo would return. Without a plug-in found *infoResult is
    // -1 and `info` is left as it was.
    CSusiePlugin* FindSupportedHeadWithInfo(const char* path, const BYTE* head, SusiePictureInfo* info,
                                            int* infoResult);

    // Deletes every plug-in, unloading its module.
    void Clear();

private:
    // Asks every plug-in in one chain; `info` null: no GetPictureInfo.
    CSusiePlugin* Ask(const char* path, const BYTE* head, SusiePictureInfo* info, int* infoResult);

    std::vector<CSusiePlugin*> plugins;
    // The chain of the last question and the plug-in of each call, kept to
    // reuse their storage.
    std::vector<GuardedCall> chain;
    std::vector<CSusiePlugin*> callers;
};

// Directory-walk callback: loads `dir` + `fileName` into `manager`. A module
// that does not load is reported in a "Plugin - LoadError" message box with
// no owner, naming its path; one that faulted is passed over silently. A path that would exceed 260 characters is
// skipped without a message. Returns 1 when the plug-in was added.
int AddPlugin(const char* dir, const char* fileName, CSusiePluginManager* manager);
