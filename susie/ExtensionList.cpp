#include "susie/ExtensionList.h"

#include <windows.h>

#include "susie/SusiePluginManager.h"
#include "util/MultibyteText.h"

namespace {

constexpr int kFilterBufferSize = 128;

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
        // Plug-ins give one filter per format, at info numbers 2, 4, 6, ...
        // The first counts whatever the answer, as it always has; after it,
        // an answer of 0 or an empty text ends them. A plug-in that crashed
        // counts as one without GetPluginInfo from then on.
        for (int infoNumber = 2;; infoNumber += 2) {
            char filter[kFilterBufferSize] = {};
            const int answer = plugin->CallGetPluginInfo(infoNumber, filter, kFilterBufferSize);
            // A plug-in that fills the whole buffer leaves no terminator.
            filter[kFilterBufferSize - 1] = '\0';
            if (plugin->faulted != 0 || (infoNumber > 2 && (answer == 0 || filter[0] == '\0'))) {
                break;
            }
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
            // Every contribution takes at least one character, so a plug-in
            // that never ends its list ends here.
            if (length >= budget) {
                return 0;
            }
            lstrcatA(list, contribution);
            budget -= length;
        }
    }
    return 1;
}
