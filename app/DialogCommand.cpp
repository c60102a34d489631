/*
 * Carries out one command of the settings dialog inside a child process, working on a record that
 * both processes map. The record's marking is checked first; then the child merges the modules the
 * dialog already knows of, opens the crash record and runs the command. Its own module list goes
 * back before the completion flag is set.
 */
#include "app/DialogCommand.h"

#include <cstring>
#include <type_traits>

#include "app/ChangeRun.h"
#include "app/PluginHost.h"
#include "susie/CrashRecord.h"
#include "susie/FaultedModules.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"

namespace {

const char kMagic[8] = {'V', 'M', 'D', 'L', 'G', 'C', '1', '\0'};

// The record is copied as it lies between two processes of one executable.
static_assert(std::is_trivially_copyable<OptionData>::value, "the settings travel as bytes");

}  // namespace

void MarkDialogCommandRecord(DialogCommandRecord* record)
{
    std::memcpy(record->magic, kMagic, sizeof kMagic);
}

void PutFaultedModules(DialogCommandRecord* record)
{
    int count = 0;
    // The index and the count move together, so the loop ends at the first entry that does not
    // exist or once all 64 slots are full.
    for (int i = 0; count < kDialogModulesMax; ++i) {
        DialogModule& module = record->modules[count];
        bool earlier = false;
        bool passedOver = false;
        if (!GetFaultedModule(i, module.path, &earlier, &passedOver)) {
            break;
        }
        module.earlier = earlier ? 1 : 0;
        module.passedOver = passedOver ? 1 : 0;
        ++count;
    }
    record->moduleCount = count;
}

void TakeFaultedModules(const DialogCommandRecord& record)
{
    // The count comes from shared memory, so it is held to the array's size; a negative one makes
    // the loop run zero times.
    const LONG count = record.moduleCount < kDialogModulesMax ? record.moduleCount : kDialogModulesMax;
    for (LONG i = 0; i < count; ++i) {
        const DialogModule& module = record.modules[i];
        // The path is used as a string, so its terminator must lie inside the array.
        if (std::memchr(module.path, '\0', sizeof module.path) != nullptr && module.path[0] != '\0') {
            MergeFaultedModule(module.path, module.earlier != 0, module.passedOver != 0);
        }
    }
}

void RunDialogCommand(HANDLE mapping)
{
    DialogCommandRecord* record = static_cast<DialogCommandRecord*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DialogCommandRecord)));
    if (record == nullptr) {
        CloseHandle(mapping);
        return;
    }
    if (std::memcmp(record->magic, kMagic, sizeof kMagic) == 0 &&
        std::memchr(record->dataDir, '\0', sizeof record->dataDir) != nullptr) {
        const char* dataDir = record->dataDir[0] != '\0' ? record->dataDir : nullptr;
        // The dialog took the crash record's earlier crashes for its start.
        TakeFaultedModules(*record);
        OpenCrashRecordForCalls(dataDir);
        if (record->kind == kDialogChange && dataDir != nullptr) {
            ChangeWallpaper(&record->option, dataDir);
        } else if (record->kind == kDialogFormats) {
            PrepareForPlugins(dataDir, false);
            // The tree is needed only while loading it fills the list, so it is deleted at once.
            lstrcpyA(record->formats, "bmp;");
            delete LoadPluginTree(record->option.plugin, record->formats);
        }
        PutFaultedModules(record);
        // The flag must not become visible before the results it vouches for.
        MemoryBarrier();
        record->done = 1;
    }
    UnmapViewOfFile(record);
    CloseHandle(mapping);
}
