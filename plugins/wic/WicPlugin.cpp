// wic.spi: a Susie input plug-in for every picture format that the Windows
// Imaging Component installed on the machine decodes, bitmaps excepted.
#include <windows.h>

#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "plugins/common/HandleHead.h"
#include "plugins/common/PluginText.h"
#include "plugins/common/SusieResult.h"
#include "plugins/wic/DibOutput.h"
#include "plugins/wic/InstalledDecoders.h"
#include "plugins/wic/Orientation.h"
#include "plugins/wic/PictureSource.h"
#include "plugins/wic/PluginFilters.h"
#include "plugins/wic/WicSession.h"
#include "susie/SusieApi.h"

namespace {

// Answers the four calls of a Susie host through the Windows Imaging Component. Each exported
// function wraps a worker in the unnamed namespace and turns a failed allocation into a plain
// result code. A worker that needs WIC makes its own WicSession, so no factory or picture outlives
// a call; what stays is the thread's COM reference, marked in the slot that DllMain reserves.
// GetPictureInfo and GetPicture both go through PreparePicture, so the reported size comes from
// the same planning as the delivered DIB.
bool IsSupportedInput(UINT flags)
{
    // The low three bits give the input, file or memory; the next ones the
    // output, of which only memory exists.
    return (flags & 7) <= 1 && (flags & 0x700) == 0;
}

// From 2 on, the numbers go in pairs, an even one for a filter and the odd one after it for its
// description. The list is built anew on each call, and a number past its end gives 0.
int AnswerPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    if (infoNumber == 0) {
        return CopyPluginText("00IN", buffer, bufferSize);
    }
    if (infoNumber == 1) {
        return CopyPluginText("Pictures decoded by Windows (WIC)", buffer, bufferSize);
    }
    // Only negative numbers are left to stop here, before COM is started and the subtraction below
    // is made.
    if (infoNumber < 2) {
        return 0;
    }
    WicSession session;
    const std::vector<PluginFilter> filters = MakePluginFilters(ListInstalledDecoders(session.factory()));
    // Numbers 2 and 3 give pair 0; 5 gives (5 - 2) / 2 = 1, and being odd, the second filter's
    // description.
    const size_t pair = static_cast<size_t>(infoNumber - 2) / 2;
    if (pair >= filters.size()) {
        return 0;
    }
    return CopyPluginText(infoNumber % 2 == 0 ? filters[pair].filter.c_str() : filters[pair].description.c_str(),
                          buffer, bufferSize);
}

// The value of data tells its two meanings apart: up to kLargestHeadHandle it is a file handle,
// above that the address of the picture's first kSusieHeadSize bytes, which the host must keep
// readable.
int AnswerIsSupported(DWORD data)
{
    BYTE head[kSusieHeadSize] = {};
    const BYTE* bytes = reinterpret_cast<const BYTE*>(data);
    if (data <= kLargestHeadHandle) {
        // A head that cannot be read is answered before COM is started.
        if (ReadHeadAtHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(data)), head, sizeof head) == 0) {
            return 0;
        }
        bytes = head;
    }
    WicSession session;
    return MatchesInstalledDecoder(session.factory(), bytes, kSusieHeadSize) ? 1 : 0;
}

// A picture opened and planned for one call.
struct PreparedPicture {
    OpenedPicture opened;
    int orientation = 1;
    DibLayout layout = {};
};

// Opens the picture and works out its upright DIB: 0, or a result code.
int PreparePicture(const WicSession& session, LPCSTR path, LONG offset, UINT flags, PreparedPicture* picture)
{
    if (!IsSupportedInput(flags)) {
        return kNotImplemented;
    }
    // The factory is null when WIC is missing or COM could not start, and each step below needs
    // it.
    if (session.factory() == nullptr) {
        return kUnknownFormat;
    }
    OpenedPicture& opened = picture->opened;
    const int result = OpenPicture(session.factory(), path, offset, flags, &opened);
    if (result != kSuccess) {
        return result;
    }
    // Read before planning, since a quarter turn swaps width and height.
    picture->orientation = ReadOrientation(opened.frame.get(), opened.container, opened.stream.get());
    return PlanDib(session.factory(), opened.frame.get(), picture->orientation, &picture->layout);
}

// On any failure info stays as the host passed it.
int ReadPictureInfo(LPCSTR path, LONG offset, UINT flags, SusiePictureInfo* info)
{
    WicSession session;
    // Declared after the session, so its frame and stream are released while the factory still
    // exists.
    PreparedPicture picture;
    const int prepared = PreparePicture(session, path, offset, flags, &picture);
    if (prepared != kSuccess) {
        return prepared;
    }
    // Zeroed, so that the fields not set below reach the host as 0.
    SusiePictureInfo record = {};
    record.width = picture.layout.width;
    record.height = picture.layout.height;
    record.colorDepth = static_cast<SHORT>(picture.layout.bitCount);
    // Susie's record is 26 bytes: the two past it are the host's.
    std::memcpy(info, &record, offsetof(SusiePictureInfo, reserved));
    return kSuccess;
}

// Opens and plans the picture again, so it does not rely on an earlier GetPictureInfo call.
int ReadPicture(LPCSTR path, LONG offset, UINT flags, HLOCAL* infoOut, HLOCAL* pixelsOut,
                SusieProgressCallback progress, LONG data)
{
    WicSession session;
    PreparedPicture picture;
    const int prepared = PreparePicture(session, path, offset, flags, &picture);
    if (prepared != kSuccess) {
        return prepared;
    }
    return WriteDib(session.factory(), picture.opened.frame.get(), picture.orientation, picture.layout, progress,
                    data, infoOut, pixelsOut);
}

}  // namespace

// Loading succeeds even without a free slot, as KeepComUp also works without the mark. Thread
// notifications need no handling: a new thread's slot reads null.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        ReserveComMark();
    } else if (reason == DLL_PROCESS_DETACH) {
        ReleaseComMark();
    }
    return TRUE;
}

// Running out of memory is the one exception; it must not leave the DLL.

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    try {
        return AnswerPluginInfo(infoNumber, buffer, bufferSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The path goes unused: the head's bytes alone decide, not the file's extension.
extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR, DWORD data)
{
    try {
        return AnswerIsSupported(data);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR path, LONG offset, UINT flags,
                                                           SusiePictureInfo* info)
{
    try {
        return ReadPictureInfo(path, offset, flags, info);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR path, LONG offset, UINT flags, HLOCAL* infoOut,
                                                       HLOCAL* pixelsOut, SusieProgressCallback progress,
                                                       LONG data)
{
    try {
        return ReadPicture(path, offset, flags, infoOut, pixelsOut, progress, data);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

// A host that looks these functions up by name gets no compiler check of its calls. With WINAPI on
// 32-bit x86 the callee pops the arguments, so a differing parameter list could unbalance the
// host's stack.
static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>, "Susie signature");
