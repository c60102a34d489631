// Text files in UTF-16 after a byte-order mark, as editors save "Unicode".
#pragma once

#include <string>

// Whether `bytes` start with a UTF-16 byte-order mark; *littleEndian tells
// which order when they do.
bool HasUtf16Mark(const std::string& bytes, bool* littleEndian);

// The text after the mark of `bytes` (see HasUtf16Mark) into `text`; false,
// with `text` unchanged, for an odd number of bytes. May throw
// std::bad_alloc.
bool DecodeUtf16(const std::string& bytes, bool littleEndian, std::wstring* text);

// The mark and `text` in UTF-16 of that byte order, appended to `bytes`. May
// throw std::bad_alloc.
void EncodeUtf16(const std::wstring& text, bool littleEndian, std::string* bytes);
