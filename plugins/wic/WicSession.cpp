#include "plugins/wic/WicSession.h"

namespace {

DWORD g_comMark = TLS_OUT_OF_INDEXES;

// Starting and stopping COM in every call cost several times the decoding of
// a small picture, as the last CoUninitialize on a thread unloads WIC. So a
// thread's first call takes one COM reference there, and the plug-in never
// gives it back: it has no later moment to (CoUninitialize is not allowed in
// DllMain), and so a host's own CoUninitialize cannot take COM away from
// under a later call. The thread's end or the process's exit cleans up.
// - A thread without COM becomes a single-threaded apartment, which is what
//   a window's thread (the settings dialog's folder browser) asks for later.
// - A thread already in a single-threaded apartment gets S_FALSE: one more
//   reference, so the host's own CoUninitialize leaves COM up for us.
// - A thread in the multithreaded apartment refuses the other model
//   (RPC_E_CHANGED_MODE); joining that one takes the reference instead. WIC's
//   factory and decoders live in either apartment.
void KeepComUp()
{
    if (g_comMark != TLS_OUT_OF_INDEXES && TlsGetValue(g_comMark) != nullptr) {
        return;
    }
    HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (joined == RPC_E_CHANGED_MODE) {
        joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    if (SUCCEEDED(joined) && g_comMark != TLS_OUT_OF_INDEXES) {
        TlsSetValue(g_comMark, reinterpret_cast<void*>(1));
    }
}

}  // namespace

WicSession::WicSession()
{
    KeepComUp();
    // The first version's class, which Windows XP's WIC registers too. On a
    // thread where COM could not start, this fails and leaves the factory null.
    CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(factory_.out()));
}

void ReserveComMark()
{
    g_comMark = TlsAlloc();
}

void ReleaseComMark()
{
    if (g_comMark != TLS_OUT_OF_INDEXES) {
        TlsFree(g_comMark);
        g_comMark = TLS_OUT_OF_INDEXES;
    }
}
