/*
 * Peeks at the head of an open file by noting its 64-bit position, reading, then seeking back.
 */
#include "plugins/common/HandleHead.h"

DWORD ReadHeadAtHandle(HANDLE file, BYTE* head, DWORD size)
{
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    // 0xFFFFFFFF can also be the low half of a valid position, so only GetLastError tells a
    // failure.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        return 0;
    }
    DWORD read = 0;
    if (!ReadFile(file, head, size, &read, nullptr)) {
        read = 0;
    }
    SetFilePointer(file, static_cast<LONG>(low), &high, FILE_BEGIN);
    return read;
}
