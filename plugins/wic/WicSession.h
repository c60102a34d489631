// The imaging factory for one plug-in call, on a thread where COM stays up
// from the plug-in's first call there on. Declare it before every COM
// reference of the call, so that those are released before the factory.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "plugins/wic/ComRef.h"

struct WicSession {
    WicSession();
    WicSession(const WicSession&) = delete;
    WicSession& operator=(const WicSession&) = delete;

    // Null where the Windows Imaging Component is not installed.
    IWICImagingFactory* factory() const { return factory_.get(); }

private:
    ComRef<IWICImagingFactory> factory_;
};

// DllMain's part, which calls nothing of COM's: the per-thread mark of COM
// kept up, reserved at load and given back at unload. Should no mark be
// had, each call keeps one more COM reference on its thread.
void ReserveComMark();
void ReleaseComMark();
