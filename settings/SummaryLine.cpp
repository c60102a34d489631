#include "settings/SummaryLine.h"

#include <new>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "util/OverLimitNotice.h"
#include "util/ProgramMessage.h"

namespace {

// Each follows the file's name; kOthers, between it and kSeveralTooLarge,
// counts the other files. Short, so that the line holds them whole: the
// round and the memory are made anew at once; only a folder too large for
// its memory would meet its limit again.
const char kRoundTooLarge[] = "が大きすぎ、新しい一巡を始めました(対処不要)";
const char kMemoryTooLarge[] = "が大きすぎ、画像を調べ直します(続くならフォルダを分割)";
const char kFileTooLarge[] = "が大きすぎ、作り直します(続くならフォルダを分割)";
const char kOthers[] = "ほか%d個";
const char kSeveralTooLarge[] = "が大きすぎ、作り直しました(続くならフォルダを分割)";
const char kDataFolder[] = "データの保存先: ";

bool StartsWith(const std::string& name, const char* prefix)
{
    return name.compare(0, static_cast<size_t>(lstrlenA(prefix)), prefix) == 0;
}

// `text` of code page `codePage` in wide form; empty when it holds bytes
// that the code page has not.
std::wstring Wide(UINT codePage, const char* text)
{
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 1) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// The program's literals are in code page 932 whatever the system's is; the
// names of files, in the system's.
std::wstring NoticeText(const std::vector<std::string>& names)
{
    const std::string& newest = names.back();
    std::wstring text = Wide(CP_ACP, newest.c_str());
    if (names.size() > 1) {
        char others[32];
        wsprintfA(others, kOthers, static_cast<int>(names.size()) - 1);
        return text + Wide(kProgramCodePage, others) + Wide(kProgramCodePage, kSeveralTooLarge);
    }
    const char* what = StartsWith(newest, "round-")      ? kRoundTooLarge
                       : StartsWith(newest, "pictures-") ? kMemoryTooLarge
                                                         : kFileTooLarge;
    return text + Wide(kProgramCodePage, what);
}

}  // namespace

void ShowSummaryLine(HWND dialog, const char* dataDir, bool noticeOnly)
{
    std::wstring text;
    std::vector<std::string> names;
    try {
        const bool noted = dataDir != nullptr && TakeOverLimitNotice(dataDir, &names) > 0;
        if (noticeOnly && !noted) {
            return;
        }
        if (noted) {
            text = NoticeText(names);
        } else if (dataDir != nullptr) {
            text = Wide(kProgramCodePage, kDataFolder) + Wide(CP_ACP, dataDir);
        }
    } catch (const std::bad_alloc&) {
        text.clear();
    }
    SetDlgItemTextW(dialog, IDC_SUMMARY, text.c_str());
}
