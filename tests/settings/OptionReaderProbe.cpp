// option_reader_probe INI READY STOP: reads INI with ReadOption, as a start
// does, over and over until the event STOP is set; sets the event READY
// after its first read. Exits with the number of reads that found neither
// of the two settings the test saves (dir C:\first with fit 1, dir D:\second
// with fit 2), or 1000 when the events cannot be opened.
#include <windows.h>

#include <cstring>

#include "settings/OptionFile.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 1000;
    }
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (ready == nullptr || stop == nullptr) {
        return 1000;
    }
    int mixed = 0;
    do {
        OptionData option;
        std::memset(&option, 0, sizeof option);
        const bool read = ReadOption(&option, argv[1]) == 1;
        const bool first = std::strcmp(option.dir, "C:\\first") == 0 && option.fit == 1;
        const bool second = std::strcmp(option.dir, "D:\\second") == 0 && option.fit == 2;
        if (!read || (!first && !second)) {
            ++mixed;
        }
        SetEvent(ready);
    } while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT);
    CloseHandle(ready);
    CloseHandle(stop);
    return mixed;
}
