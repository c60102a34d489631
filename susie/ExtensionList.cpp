#include "susie/ExtensionList.h"

#include <windows.h>

#include "susie/SusiePluginManager.h"
#include "util/MultibyteText.h"

namespace {

constexpr int kFilterBufferSize = 128;

// Reads the filter of `infoNumber` (2, 4, 6, ...) into `filter`, a zeroed
// buffer of kFilterBufferSize bytes. The first counts whatever the answer,
// as it always has; after it, an answer of 0 or an empty text ends the
// plug-in's filters. False when there is no filter to add: also once the
// plug-in crashed, as it then counts as one without GetPluginInfo.
bool ReadFilter(CSusiePlugin* plugin, int infoNumber, char* filter)
{
    const int answer = plugin->CallGetPluginInfo(infoNumber, filter, kFilterBufferSize);
    // A plug-in that fills the whole buffer leaves no terminator.
    filter[kFilterBufferSize - 1] = '\0';
    return plugin->faulted == 0 && (infoNumber == 2 || (answer != 0 && filter[0] != '\0'));
}

// Appends `filter` lowercased, without '*' and '.', ending in ';', when it
// fits the `budget` left in `list`; false when it does not.
bool AppendFilter(char* filter, char* list, int* budget)
{
    MbsToLower(filter);
    char contribution[kFilterBufferSize + 1];
    int length = 0;
    for (const char* c = filter; *c != '\0'; ++c) {
        if (*c != '*' && *c != '.') {
            contribution[length++] = *c;
        }
    }
    if (length == 0 || contribution[length - 1] != ';') {
        contribution[length++] = ';';
    }
    contribution[length] = '\0';
    if (length >= *budget) {
        return false;
    }
    lstrcatA(list, contribution);
    *budget -= length;
    return true;
}

}  // namespace

int MakeExtensionList(char* list, CSusiePluginManager* manager)
{
    if (list == nullptr) {
        return 0;
    }
    int budget = kPathBufferSize - CopyPath("bmp;", list);
    if (manager == nullptr) {
        return 1;
    }
    for (int index = 0; CSusiePlugin* plugin = manager->GetAt(index); ++index) {
        if (plugin->getPluginInfo == nullptr) {
            continue;
        }
        // Every contribution takes at least one character, so a plug-in
        // that never ends its filters ends the build.
        for (int infoNumber = 2;; infoNumber += 2) {
            char filter[kFilterBufferSize] = {};
            if (!ReadFilter(plugin, infoNumber, filter)) {
                break;
            }
            if (!AppendFilter(filter, list, &budget)) {
                return 0;
            }
        }
    }
    return 1;
}
