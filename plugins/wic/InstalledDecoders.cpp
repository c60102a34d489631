/*
 * Lists the WIC decoders installed on the machine and tells whether one of them recognises the
 * start of a file. Both tasks run through ForEachDecoder, which enumerates the components, leaves
 * out the bitmap decoder and hands each remaining one to a callback. The listing callback collects
 * names and extensions as ANSI text, while the matching callback stops the walk at the first hit.
 * Failures come back as empty text, an empty list or false, not as error codes.
 */
#include "plugins/wic/InstalledDecoders.h"

#include "plugins/wic/ComRef.h"

namespace {

std::string ToAnsi(const WCHAR* text)
{
    // With -1 as the input length, the size counts the terminating null. So 0 means failure and 1
    // an empty text, and both give an empty string.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::string();
    }
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], size, nullptr, nullptr);
    // The conversion wrote its terminator into the string's last character, which is cut off here.
    ansi.resize(static_cast<size_t>(size - 1));
    return ansi;
}

// Text of a WIC string getter, which reports the length it needs when given
// no buffer.
template <typename Getter>
std::wstring GetWicString(Getter get)
{
    // The getter is called twice, first for the length and then for the text, so it must be
    // callable repeatedly with the same outcome.
    UINT length = 0;
    if (FAILED(get(0, nullptr, &length)) || length == 0) {
        return std::wstring();
    }
    std::wstring text(length, L'\0');
    if (FAILED(get(length, &text[0], &length))) {
        return std::wstring();
    }
    // The reported length may count the terminator, so the text is cut at its first null
    // character.
    text.resize(wcslen(text.c_str()));
    return text;
}

// ".jpg,.jpeg" or ".tif;.tiff": extensions are kept when they are plain
// letters and digits, so that none can break the host's list.
std::vector<std::string> SplitExtensions(const std::wstring& text)
{
    std::vector<std::string> extensions;
    std::string current;
    bool plain = true;
    // Ends one extension and resets the state for the next. Empty pieces, as between two
    // separators in a row, are dropped.
    const auto finish = [&] {
        if (plain && !current.empty()) {
            extensions.push_back(current);
        }
        current.clear();
        plain = true;
    };
    for (const wchar_t c : text) {
        if (c == L',' || c == L';') {
            finish();
        } else if ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')) {
            current += static_cast<char>(c);
        } else if (c >= L'A' && c <= L'Z') {
            current += static_cast<char>(c - L'A' + L'a');
        } else if (c != L' ' && !(c == L'.' && current.empty())) {
            plain = false;
        }
    }
    // The last extension has no separator after it.
    finish();
    return extensions;
}

// Calls `visit` with each installed decoder but the bitmap's until it
// returns false.
template <typename Visit>
void ForEachDecoder(IWICImagingFactory* factory, Visit visit)
{
    ComRef<IEnumUnknown> components;
    if (factory == nullptr ||
        FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, components.out()))) {
        return;
    }
    for (;;) {
        // Declared inside the loop, so each component is released before the next is fetched, also
        // on continue.
        ComRef<IUnknown> component;
        ULONG fetched = 0;
        if (components->Next(1, component.out(), &fetched) != S_OK || fetched != 1) {
            return;
        }
        ComRef<IWICBitmapDecoderInfo> info;
        // A component that cannot be asked is skipped, so one faulty decoder does not hide those
        // after it.
        if (FAILED(component->QueryInterface(IID_IWICBitmapDecoderInfo, reinterpret_cast<void**>(info.out())))) {
            continue;
        }
        GUID container = {};
        if (FAILED(info->GetContainerFormat(&container)) || IsBitmapContainer(container)) {
            continue;
        }
        if (!visit(info.get())) {
            return;
        }
    }
}

}  // namespace

bool IsBitmapContainer(const GUID& container)
{
    return IsEqualGUID(container, GUID_ContainerFormatBmp) != 0;
}

std::vector<InstalledDecoder> ListInstalledDecoders(IWICImagingFactory* factory)
{
    std::vector<InstalledDecoder> decoders;
    ForEachDecoder(factory, [&](IWICBitmapDecoderInfo* info) {
        InstalledDecoder decoder;
        decoder.name = ToAnsi(GetWicString([&](UINT size, WCHAR* text, UINT* length) {
                                  return info->GetFriendlyName(size, text, length);
                              }).c_str());
        decoder.extensions = SplitExtensions(GetWicString([&](UINT size, WCHAR* text, UINT* length) {
            return info->GetFileExtensions(size, text, length);
        }));
        // Added even when the name or the extensions could not be read; MakePluginFilters drops
        // decoders without extensions.
        decoders.push_back(decoder);
        return true;
    });
    return decoders;
}

bool MatchesInstalledDecoder(IWICImagingFactory* factory, const BYTE* head, DWORD size)
{
    // The factory is used directly below, before ForEachDecoder makes its own null test. Data
    // starting with "BM" is refused whatever the other decoders' patterns say.
    if (factory == nullptr || (size >= 2 && head[0] == 'B' && head[1] == 'M')) {
        return false;
    }
    // The stream reads from the caller's buffer without copying it, so head must stay valid until
    // the walk ends.
    ComRef<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(head), size))) {
        return false;
    }
    bool matched = false;
    ForEachDecoder(factory, [&](IWICBitmapDecoderInfo* info) {
        BOOL matches = FALSE;
        matched = SUCCEEDED(info->MatchesPattern(stream.get(), &matches)) && matches;
        return !matched;
    });
    return matched;
}
