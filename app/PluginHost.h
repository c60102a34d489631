// What a process does before it loads plug-in modules.
#pragma once

// Starts the threads a change run needs (the plug-in guard's worker and its
// spare; the thread that loads plug-ins while the run walks; with `scaling`
// the threads that scale pictures, which a run with fill or fit needs and a
// process that may make such a run later starts at once), each begun before
// this returns, so that none starts while plug-in modules are loaded (from
// then on the process scales pictures on the calling thread if it started
// no scaling threads here); opens the record of plug-in calls
// in progress in `dataDir` (null: none), which passes over the modules an
// earlier start died in; and keeps the C run time from showing a box when a
// plug-in ends the process through abort (an unhandled C++ exception). Call
// before every load of plug-ins: what is done already is not done again.
void PrepareForPlugins(const char* dataDir, bool scaling);
