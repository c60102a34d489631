/*
 * Turns a path or a memory block into a WIC stream, then a decoder and its first frame. Both kinds
 * of input end in picture->stream, so the decoding steps are shared. Each object is stored in the
 * caller's OpenedPicture as soon as it is made, so after a failure its ComRefs release what was
 * opened. They go in reverse order of declaration: frame, decoder, then the streams.
 */
#include "plugins/wic/PictureSource.h"

#include <string>

#include "plugins/common/SusieResult.h"
#include "plugins/wic/InstalledDecoders.h"

namespace {

int OpenFile(IWICImagingFactory* factory, LPCSTR path, LONG offset, OpenedPicture* picture)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    // The size counts the terminating null, so 1 is an empty path and 0 a failed conversion. A
    // negative offset would turn into a huge one in the unsigned arithmetic below.
    if (size <= 1 || offset < 0) {
        return kReadError;
    }
    std::wstring widePath(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, &widePath[0], size);
    if (FAILED(factory->CreateStream(picture->file.out())) ||
        FAILED(picture->file->InitializeFromFilename(widePath.c_str(), GENERIC_READ))) {
        return kReadError;
    }
    STATSTG status = {};
    if (FAILED(picture->file->Stat(&status, STATFLAG_NONAME)) ||
        status.cbSize.QuadPart < static_cast<ULONGLONG>(offset)) {
        return kReadError;
    }
    // The region ends where the file does, so that decoders seeking from
    // the end find the file's end.
    ULARGE_INTEGER start;
    start.QuadPart = static_cast<ULONGLONG>(offset);
    ULARGE_INTEGER length;
    // A file of 1000 bytes with the picture at 200 gives a region of 800 bytes.
    length.QuadPart = status.cbSize.QuadPart - start.QuadPart;
    if (FAILED(factory->CreateStream(picture->stream.out())) ||
        FAILED(picture->stream->InitializeFromIStreamRegion(picture->file.get(), start, length))) {
        return kReadError;
    }
    return kSuccess;
}

}  // namespace

int OpenPicture(IWICImagingFactory* factory, LPCSTR source, LONG offset, UINT flags, OpenedPicture* picture)
{
    if (source == nullptr) {
        return kReadError;
    }
    // The low three bits of flags choose the kind of input; the other bits are ignored.
    if ((flags & 7) == 0) {
        const int opened = OpenFile(factory, source, offset, picture);
        if (opened != kSuccess) {
            return opened;
        }
    } else if ((flags & 7) == 1) {
        // Here offset is the length of the memory block, so it has to be positive.
        if (offset <= 0) {
            return kUnknownFormat;
        }
        if (FAILED(factory->CreateStream(picture->stream.out())) ||
            FAILED(picture->stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<LPSTR>(source)),
                                                         static_cast<DWORD>(offset)))) {
            return kOutOfMemory;
        }
    } else {
        return kNotImplemented;
    }

    const HRESULT created = factory->CreateDecoderFromStream(picture->stream.get(), nullptr,
                                                             WICDecodeMetadataCacheOnDemand, picture->decoder.out());
    // No decoder claiming the data means an unknown format; any other failure is reported as
    // broken data.
    if (created == WINCODEC_ERR_COMPONENTNOTFOUND) {
        return kUnknownFormat;
    }
    if (FAILED(created)) {
        return kBrokenData;
    }
    // Bitmaps are the host's own business, as IsSupported says.
    if (FAILED(picture->decoder->GetContainerFormat(&picture->container)) ||
        IsBitmapContainer(picture->container)) {
        return kUnknownFormat;
    }
    if (FAILED(picture->decoder->GetFrame(0, picture->frame.out()))) {
        return kBrokenData;
    }
    return kSuccess;
}
