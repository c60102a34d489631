// COM and the imaging factory for the length of one plug-in call, on the
// calling thread. Declare it before every COM reference of the call, so that
// those are released before COM is uninitialised.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "plugins/wic/ComRef.h"

struct WicSession {
    WicSession();
    ~WicSession();
    WicSession(const WicSession&) = delete;
    WicSession& operator=(const WicSession&) = delete;

    // Null where the Windows Imaging Component is not installed.
    IWICImagingFactory* factory() const { return factory_.get(); }

private:
    HRESULT comResult_;
    ComRef<IWICImagingFactory> factory_;
};
