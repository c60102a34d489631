// Byte-string helpers for paths and texts in the ANSI code page (Shift_JIS
// on Japanese systems), where the second byte of a two-byte character may
// equal '\' or an ASCII capital letter.
//
// Two-byte rule used here: a byte in 0x80-0xA0 or 0xE0-0xFF starts a two-byte
// character whose second byte is never examined. This is deliberately a fixed
// pair of ranges, not the system's lead-byte table (CutToWholeCharacters
// alone uses that table).
#pragma once

// A path buffer holds at most kMaxPathChars characters and the terminator.
constexpr int kMaxPathChars = 260;
constexpr int kPathBufferSize = kMaxPathChars + 1;

// Returns a cut position for the last stand-alone '\' among the first `length`
// bytes of `s` (bytes at or beyond `length` are never read): the index after
// it, or its own index when it is the last examined byte. Returns 0 when there
// is no such separator or it is at index 0, when `s` is null or length <= 0.
int FindLastSeparator(int length, const char* s);

// Copies at most kMaxPathChars bytes of `src` into `dst` (a path buffer) and
// terminates it; the cut is by bytes. Returns the number of bytes copied.
// Returns 0 and leaves `dst` untouched when either pointer is null.
int CopyPath(const char* src, char* dst);

// Shortens `text` to at most kMaxPathChars bytes, ending after a whole
// character. Unlike the rule above, the ANSI code page's own lead bytes
// decide: the text was made in that code page, and on other systems the
// fixed ranges would split or merge its characters. A null `text` is ignored.
void CutToWholeCharacters(char* text);

// Returns true when the last character of `s` is a stand-alone '\', judged by
// the two-byte rule: in "C:\\" it is, in the bytes 43 3A 5C 95 5C it is not.
bool EndsWithSeparator(const char* s);

// Writes `dir`, a '\' unless `dir` already ends in one (see
// EndsWithSeparator), and `name` into `out` (a path buffer). Returns 1; 0 when
// a pointer is null or the joined path would exceed kMaxPathChars, and `out`
// is then not written: a path cut short would name another file.
int JoinPath(const char* dir, const char* name, char* out);

// Lowercases 'A'-'Z' in place; two-byte characters and every other byte are
// left as they are. A null `s` is ignored.
void MbsToLower(char* s);
