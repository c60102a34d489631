// The monitor layout read on a thread of its own while a run goes on: the
// first display call of a process loads the display driver, which under
// Wine costs more than a warm walk of thousands of pictures.
#pragma once

#include "desktop/MonitorLayout.h"

// Starts reading the layout. The thread is started once, unless starting
// was stopped, and kept for the life of the process, since a thread that
// starts or ends while plug-in modules are loaded runs their DllMain outside
// any guard; the start returns once it has begun. One read at a time.
void BeginReadingMonitorLayout();

// From now on no reader is started, and FinishReadingMonitorLayout reads on
// its caller's thread unless one runs already: call it before the first
// plug-in module loads.
void StopStartingMonitorLayoutReader();

// Waits for the read begun and gives what ReadMonitorLayout would; reads it
// here when none was begun or the thread could not be started.
int FinishReadingMonitorLayout(MonitorLayout* layout);
