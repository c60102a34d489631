/*
 * Turns a line number of the monitor memory into a picture and its place, writes that picture to
 * the set-aside list, and then has the place changed. All of it runs as one callback under
 * RunExclusively, so the memory is read in the same turn in which the list and the monitor change.
 */
#include "app/SetAsideRun.h"

#include <windows.h>

#include <new>
#include <vector>

#include "app/ChangeRun.h"
#include "app/MonitorMemory.h"
#include "app/RunLock.h"
#include "app/SetAsidePictures.h"
#include "util/ProgramMessage.h"

namespace {

const char kNothingShown[] =
    "その画面に表示している壁紙が分かりません\r\nこのプログラムで壁紙を変更してから使って下さい";
const char kListNotWritten[] =
    "今後使わない壁紙の一覧(never.txt)に書き込めませんでした\r\n"
    "一覧が壊れているか大きすぎないか、書き込めるか確認して下さい";

struct SetAsideRequest {
    const OptionData* option;
    const char* dataDir;
    int entry;
};

void RunSetAside(void* context)
{
    const SetAsideRequest* request = static_cast<const SetAsideRequest*>(context);
    std::vector<ShownPicture> shown;
    try {
        ReadMonitorMemory(request->dataDir, &shown);
    } catch (const std::bad_alloc&) {
        // An empty memory fails the range test below, so a failed allocation ends in the message
        // and changes nothing.
        shown.clear();
    }
    // The test for values below 1 comes first, so the cast never meets a negative number; with two
    // lines, 3 is refused.
    if (request->entry < 1 || static_cast<size_t>(request->entry) > shown.size()) {
        ShowProgramMessage(nullptr, kNothingShown, "ERROR", MB_ICONERROR);
        return;
    }
    const ShownPicture aside = shown[static_cast<size_t>(request->entry) - 1];
    const int setAside = SetPictureAside(request->dataDir, aside.picture);
    // The change run could not read the list either, and would only say so
    // a second time.
    if (setAside < 0) {
        ShowProgramMessage(nullptr, kSetAsideListUnreadable, "ERROR", MB_ICONERROR);
        return;
    }
    if (setAside == 0) {
        ShowProgramMessage(nullptr, kListNotWritten, "ERROR", MB_ICONERROR);
    }
    // Comes after the list is written, so that the new draw can already pass over the picture.
    ChangeMonitorWallpaper(request->option, request->dataDir, aside.place);
}

}  // namespace

int SetShownPictureAside(const OptionData* option, const char* dataDir, int entry)
{
    SetAsideRequest request = {option, dataDir, entry};
    RunExclusively(kChangeRunWaitMs, RunSetAside, &request);
    return 0;
}
