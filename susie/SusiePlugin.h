// One loaded Susie plug-in module and its four entry points.
#pragma once

#include <windows.h>

#include "susie/PluginGuard.h"
#include "susie/SusieApi.h"
#include "util/MultibyteText.h"

class CSusiePlugin {
public:
    CSusiePlugin();
    virtual ~CSusiePlugin();  // unloads the module, unless it faulted (here or in any manager)
    CSusiePlugin(const CSusiePlugin&) = delete;
    CSusiePlugin& operator=(const CSusiePlugin&) = delete;

    // Loads the module named by `path` under the plug-in guard (DllMain is a
    // plug-in call too) and resolves the entry points that it exports
    // (missing ones stay null). Returns 1 once loaded; 0 when a module was
    // already loaded (nothing changes) or the module does not load; -1 when
    // the module faulted or hung, now or before in this process, or an
    // earlier start died in it (see FaultedModules.h), and nothing of it may
    // be called; -1 also when the guard could not make the load, which
    // marks nothing.
    int Load();

    // Returns 1 when the plug-in reads the file: its IsSupported is given the
    // path and the file's first 2048 bytes, zero-padded. 0 when the plug-in
    // has no IsSupported, the path is null or the file cannot be opened.
    int IsSupportedFile(const char* path);

    // The same for a file whose head (kSusieHeadSize bytes, see
    // ReadFileHead) the caller has read already. 0 when `head` is null.
    int IsSupportedHead(const char* path, const BYTE* head);

    // Decodes `source` through the plug-in and writes it as a BMP file at
    // `target`. Returns 0 when written; -1 when the plug-in cannot decode it
    // (no GetPicture, source rejected, output that does not hold what its
    // header declares, a fault) or the file cannot be written (also when
    // `target` is longer than 260 characters); otherwise the plug-in's
    // own non-zero error code. On any failure an existing target is left as
    // it was: the file is written beside it and only then moved over it.
    int SaveAsBitmap(const char* source, const char* target);

    // The entry points, each called under CallGuarded, with the path, the
    // buffer and the records passed as copies of the guard's, which reach
    // the caller's only when the call returned in time. A plug-in that lets
    // an exception escape any of them, or does not return within the
    // guard's bound, is marked `faulted` and its module recorded for the
    // process; from then on no plug-in object calls it again, every call
    // fails as if the entry point were missing, and its module stays loaded
    // for the rest of the process, since its state, DllMain included, can no
    // longer be trusted. A call the guard could not make (no worker thread,
    // no memory) fails the same way but marks nothing.
    // Missing, faulted or not made, CallGetPluginInfo returns 0 with
    // `buffer` emptied (when bufferSize > 0), and CallGetPictureInfo and
    // CallGetPicture -1 with their output left as it was.
    int CallGetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize);
    int CallGetPictureInfo(LPCSTR filePath, LONG offset, UINT flags, SusiePictureInfo* info);
    int CallGetPicture(LPCSTR filePath, LONG offset, UINT flags, HLOCAL* info, HLOCAL* pixels,
                       SusieProgressCallback progress, LONG data);

    char path[kPathBufferSize];
    HMODULE module;
    SusieGetPluginInfo getPluginInfo;
    SusieIsSupported isSupported;
    SusieGetPictureInfo getPictureInfo;
    SusieGetPicture getPicture;
    int faulted;  // non-zero once the module faulted or hung, in this object or another

private:
    friend class CSusiePluginManager;

    // Makes `call` under CallGuarded and stores its result; false when the
    // entry point is missing, the plug-in faulted before, it faults now (and
    // is marked) or the call was not made.
    bool Call(GuardedCall* call, int* result);

    // Whether `entry` may be called: present, and the module has not faulted
    // (in this object or another).
    bool MayCall(const void* entry);

    // Marks the plug-in faulted, here and for the process.
    void MarkFaulted();

    // Fills `call` with IsSupported(path, head) as IsSupportedHead makes it;
    // false when IsSupportedHead would answer 0 without asking the plug-in.
    bool PrepareIsSupported(const char* filePath, const BYTE* head, GuardedCall* call);

    // Fills `call` with a follow-up GetPictureInfo(path, 0, 0, info); false
    // when CallGetPictureInfo would fail without calling the plug-in.
    bool PrepareGetPictureInfo(const char* filePath, SusiePictureInfo* info, GuardedCall* call);
};
