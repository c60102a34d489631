#include "plugins/wic/WicSession.h"

WicSession::WicSession() : comResult_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{
    // RPC_E_CHANGED_MODE: the thread already has COM in the other model,
    // which serves as well; only this call's own initialisation is undone.
    if (SUCCEEDED(comResult_) || comResult_ == RPC_E_CHANGED_MODE) {
        // The first version's class, which Windows XP's WIC registers too.
        CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory_.out()));
    }
}

WicSession::~WicSession()
{
    factory_.Reset();
    if (SUCCEEDED(comResult_)) {
        CoUninitialize();
    }
}
