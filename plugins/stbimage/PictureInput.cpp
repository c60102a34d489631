/*
 * Gives one way of reading a picture from a file or from memory. The constructor settles the
 * status, and reads yield nothing unless it is kSuccess. ReadAt and RewoundFile move the same file
 * position, so a ReadAt call disturbs whoever is still reading from the FILE that RewoundFile
 * returned.
 */
#include "plugins/stbimage/PictureInput.h"

#include <cstring>

#include "plugins/common/SusieResult.h"

namespace {

constexpr UINT kInputTypeMask = 7;
constexpr UINT kFileInput = 0;
constexpr UINT kMemoryInput = 1;

}  // namespace

// The status starts as kReadError, so an early return reports failure without setting it.
PictureInput::PictureInput(LPCSTR source, LONG lengthOrOffset, UINT flags)
    : status_(kReadError), file_(nullptr), offset_(0), bytes_(nullptr), length_(0)
{
    const UINT type = flags & kInputTypeMask;
    if (type == kMemoryInput) {
        if (source != nullptr && lengthOrOffset >= 0) {
            // The buffer is not copied and must outlive this object.
            bytes_ = reinterpret_cast<const BYTE*>(source);
            length_ = static_cast<size_t>(lengthOrOffset);
            status_ = kSuccess;
        }
        return;
    }
    if (type != kFileInput) {
        status_ = kNotImplemented;
        return;
    }
    if (source == nullptr || lengthOrOffset < 0) {
        return;
    }
    file_ = std::fopen(source, "rb");
    if (file_ == nullptr) {
        return;
    }
    offset_ = lengthOrOffset;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        return;
    }
    // -1 for a file of 2 GiB or more, which no picture read here fills.
    const long size = std::ftell(file_);
    if (size < 0 || std::fseek(file_, offset_, SEEK_SET) != 0) {
        return;
    }
    // For 1000 bytes and offset 200 this is 800; an offset past the end gives an empty picture,
    // not an error.
    length_ = size > offset_ ? static_cast<size_t>(size - offset_) : 0;
    status_ = kSuccess;
}

PictureInput::~PictureInput()
{
    // Tests the file rather than the status, as a failed seek leaves it open.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

size_t PictureInput::ReadAt(size_t position, void* out, size_t size) const
{
    if (status_ != kSuccess || position >= length_) {
        return 0;
    }
    // `position` is below `length_` here, so the subtraction cannot wrap.
    const size_t count = size < length_ - position ? size : length_ - position;
    if (file_ == nullptr) {
        std::memcpy(out, bytes_ + position, count);
        return count;
    }
    // Within the file, which is smaller than 2 GiB.
    if (std::fseek(file_, static_cast<long>(offset_ + position), SEEK_SET) != 0) {
        return 0;
    }
    return std::fread(out, 1, count, file_);
}

FILE* PictureInput::RewoundFile() const
{
    // The FILE still belongs to this object; callers must not close it.
    if (status_ != kSuccess || file_ == nullptr || std::fseek(file_, offset_, SEEK_SET) != 0) {
        return nullptr;
    }
    return file_;
}
