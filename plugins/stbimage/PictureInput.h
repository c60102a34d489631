// One picture as GetPictureInfo and GetPicture receive it: a file read from
// an offset (input type 0), or a buffer and its length (input type 1).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>

class PictureInput {
public:
    // `source` is a path or the buffer, `lengthOrOffset` the offset in the
    // file or the buffer's length, as `flags` (bits 0-2) say.
    PictureInput(LPCSTR source, LONG lengthOrOffset, UINT flags);
    ~PictureInput();
    PictureInput(const PictureInput&) = delete;
    PictureInput& operator=(const PictureInput&) = delete;

    // 0 when the picture can be read; kNotImplemented for another input
    // type, kReadError for a file that does not open or seek or is 2 GiB or
    // larger, or a null buffer or negative length.
    int Status() const { return status_; }

    // Copies up to `size` bytes from `position` (counted from the picture's
    // start) into `out`; returns how many it copied.
    size_t ReadAt(size_t position, void* out, size_t size) const;

    // The file positioned at the picture's start; null for memory input or
    // when the seek fails.
    FILE* RewoundFile() const;

    // The buffer of memory input; null for file input.
    const BYTE* Bytes() const { return bytes_; }
    // The bytes from the picture's start to the end of the buffer or file.
    size_t Length() const { return length_; }

private:
    int status_;
    FILE* file_;
    long offset_;
    const BYTE* bytes_;
    size_t length_;
};
