#include "util/CodePageText.h"

bool FromCodePage(UINT codePage, const char* bytes, size_t size, std::wstring* out)
{
    out->clear();
    if (size == 0) {
        return true;
    }
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), nullptr, 0);
    if (length <= 0) {
        return false;
    }
    out->resize(static_cast<size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), &(*out)[0], length) ==
           length;
}

bool ToCodePage(UINT codePage, const std::wstring& text, std::string* out, bool exact)
{
    if (text.empty()) {
        return true;
    }
    BOOL usedDefault = FALSE;
    const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL* used = exact ? &usedDefault : nullptr;
    const int length =
        WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
    if (length <= 0 || usedDefault) {
        return false;
    }
    const size_t offset = out->size();
    out->resize(offset + static_cast<size_t>(length));
    return WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &(*out)[offset], length,
                               nullptr, used) == length &&
           !usedDefault;
}
