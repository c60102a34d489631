// Text between a code page and UTF-16.
#pragma once

#include <windows.h>

#include <string>

// The `size` bytes at `bytes`, text in `codePage`, into `out`; false when
// the code page holds no such bytes. May throw std::bad_alloc.
bool FromCodePage(UINT codePage, const char* bytes, size_t size, std::wstring* out);

// `text` in `codePage`, appended to `out`; with `exact`, false when the code
// page cannot spell every character (no best-fit or default stand-ins). May
// throw std::bad_alloc.
bool ToCodePage(UINT codePage, const std::wstring& text, std::string* out, bool exact);
