#include "app/PluginHost.h"

#include <stdlib.h>

#include "desktop/MonitorLayoutReader.h"
#include "desktop/ScalingThreads.h"
#include "susie/CrashRecord.h"
#include "susie/PluginGuard.h"
#include "susie/PluginTree.h"

void PrepareForPlugins(const char* dataDir, bool scaling)
{
    // The run time that MinGW plug-ins share with the program would otherwise
    // hold a dying process on its "abnormal program termination" box.
    _set_error_mode(_OUT_TO_STDERR);
    OpenCrashRecord(dataDir);
    // Idle threads cost little on Windows, but a megabyte each under Wine.
    if (scaling) {
        StartScalingThreads();
    }
    // Scaling later, once plug-ins are loaded, runs on the caller's thread,
    // and so does reading the monitor layout.
    StopStartingScalingThreads();
    StopStartingMonitorLayoutReader();
    StartPluginWorkers();
    StartPluginTreeLoader();
}
