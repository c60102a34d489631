// The resources as built into Velmora.exe, read from the file itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/program/DialogTable.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/ProgramIcons.h"

namespace {

// Converts text in code page 932 to UTF-16, the form in which dialog templates store text. The
// length -1 makes the call convert the terminating zero as well, so the result ends there. The
// buffer takes up to 511 characters and the terminator.
std::wstring Wide(const char* cp932)
{
    wchar_t text[512] = {};
    MultiByteToWideChar(932, 0, cp932, -1, text, 512);
    return text;
}

// Velmora.exe loaded as data only.
class ProgramFile {
public:
    ProgramFile()
    {
        const std::string path = BuiltProgram();
        // Loaded as a data file, the image is only mapped: its entry point does not run and its
        // imports are not resolved, yet the resource functions accept the handle.
        module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        // Only EXPECT works here, since a fatal assertion has to return from the function and
        // cannot stand in a constructor. After a failed load Resource() returns empty texts, which
        // the tests then report themselves.
        EXPECT_NE(module_, nullptr) << path << ": " << GetLastError();
    }
    ~ProgramFile()
    {
        if (module_ != nullptr) {
            FreeLibrary(module_);
        }
    }
    ProgramFile(const ProgramFile&) = delete;
    ProgramFile& operator=(const ProgramFile&) = delete;

    // The bytes of a resource, or an empty text when there is none.
    std::string Resource(const char* name, const char* type) const
    {
        // The check for null matters: with a null module FindResourceA would search the test's own
        // executable instead.
        HRSRC found = module_ != nullptr ? FindResourceA(module_, name, type) : nullptr;
        if (found == nullptr) {
            return std::string();
        }
        // The pointer leads into the mapped file and is valid until FreeLibrary. The bytes are
        // therefore copied, with an explicit size, because resource data contains zero bytes.
        const void* data = LockResource(LoadResource(module_, found));
        return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
    }

private:
    HMODULE module_ = nullptr;
};

// Reads a DLGTEMPLATEEX and its items.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& bytes) : bytes_(bytes) {}

    WORD Word() { return Take<WORD>(); }
    DWORD Dword() { return Take<DWORD>(); }
    short Short() { return Take<short>(); }
    // A text or, after 0xFFFF, an ordinal given as "#n".
    std::wstring TextOrOrdinal()
    {
        // 0xFFFF announces an ordinal in the word after it: the words FFFF 0080 give "#128".
        if (Peek() == 0xFFFF) {
            Word();
            return L"#" + std::to_wstring(Word());
        }
        std::wstring text;
        // A failed read yields 0, so the loop also ends at the end of the data. An empty text is a
        // lone zero word and still moves the position by two bytes.
        for (WORD c = Word(); c != 0 && !failed_; c = Word()) {
            text += static_cast<wchar_t>(c);
        }
        return text;
    }
    // Rounds the position up to a multiple of 4, counted from the start of the resource: 61
    // becomes 64, and 64 stays 64.
    void AlignToDword() { at_ = (at_ + 3) & ~static_cast<size_t>(3); }
    void Skip(size_t count) { at_ += count; }
    bool Failed() const { return failed_; }

private:
    // Looks at the next word without moving on. At the end of the data it still sets failed_, as
    // Word() does.
    WORD Peek()
    {
        const size_t at = at_;
        const WORD value = Word();
        at_ = at;
        return value;
    }
    // Every number is read through here. A read past the end leaves the position alone, returns
    // zero and sets failed_, which is not cleared again, so one Failed() after the last read
    // covers the whole template. The copy with memcpy allows positions that are not aligned for T.
    template <typename T>
    T Take()
    {
        T value = {};
        if (at_ + sizeof value > bytes_.size()) {
            failed_ = true;
            return value;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }

    // A reference, not a copy: the string given to the constructor has to outlive the reader.
    const std::string& bytes_;
    size_t at_ = 0;
    bool failed_ = false;
};

// A predefined class as the template names it: by its ordinal or by name.
std::wstring ClassName(const std::wstring& inTemplate)
{
    // The keys are decimal, as TextOrOrdinal() writes them: ordinal 0x0081 arrives as "#129" and
    // becomes "EDIT". An ordinal that is not in this table comes back unchanged.
    const wchar_t* const ordinals[][2] = {{L"#128", L"BUTTON"}, {L"#129", L"EDIT"}, {L"#130", L"STATIC"}, {L"#131", L"LISTBOX"},
                                            {L"#133", L"COMBOBOX"}};
    std::wstring name = inTemplate;
    for (wchar_t& c : name) {
        // Window class names do not depend on case, so both sides of the comparison are brought to
        // upper case.
        c = towupper(c);
    }
    for (const auto& ordinal : ordinals) {
        if (name == ordinal[0]) {
            return ordinal[1];
        }
    }
    return name;
}

}  // namespace

// The reads follow the layout of DLGTEMPLATEEX field by field. Each one moves the position, so
// leaving one out or swapping two of different size would shift everything after it.
TEST(Resources, DialogTemplateGivesEveryControlItsPlaceStyleAndText)
{
    ProgramFile program;
    const std::string bytes = program.Resource("IDD_OPTION_DIALOG", RT_DIALOG);
    ASSERT_FALSE(bytes.empty()) << "no dialog named IDD_OPTION_DIALOG";
    TemplateReader in(bytes);

    EXPECT_EQ(in.Word(), 1);       // dlgVer
    EXPECT_EQ(in.Word(), 0xFFFF);  // an extended template
    EXPECT_EQ(in.Dword(), 0u);     // help id
    EXPECT_EQ(in.Dword(), 0u) << "extended styles";
    EXPECT_EQ(in.Dword(), static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                             DS_SETFONT | DS_CENTER));
    const WORD count = in.Word();
    // Fatal on a mismatch, because the loop below reads one item for each entry of kControls.
    ASSERT_EQ(count, std::size(kControls));
    // The position of the dialog is read and ignored, since DS_CENTER places the window.
    in.Short();
    in.Short();
    EXPECT_EQ(in.Short(), 365);
    EXPECT_EQ(in.Short(), 290);
    EXPECT_EQ(in.TextOrOrdinal(), L"") << "menu";
    EXPECT_EQ(in.TextOrOrdinal(), L"") << "class";
    EXPECT_EQ(in.TextOrOrdinal(), Wide(kDialogCaption));
    // The font fields from here to the typeface are in the template only because DS_SETFONT is
    // among the styles.
    EXPECT_EQ(in.Word(), 9) << "points";
    in.Word();  // weight
    in.Skip(2);  // italic, character set
    EXPECT_EQ(in.TextOrOrdinal(), Wide("ＭＳ Ｐゴシック"));

    for (const ExpectedControl& expected : kControls) {
        SCOPED_TRACE(expected.text);
        // Each item starts on a DWORD boundary, while the texts before it can end at any even
        // position.
        in.AlignToDword();
        EXPECT_EQ(in.Dword(), 0u) << "help id";
        EXPECT_EQ(in.Dword(), 0u) << "extended styles";
        EXPECT_EQ(in.Dword(), expected.style);
        EXPECT_EQ(in.Short(), expected.x);
        EXPECT_EQ(in.Short(), expected.y);
        EXPECT_EQ(in.Short(), expected.cx);
        EXPECT_EQ(in.Short(), expected.cy);
        // The id takes 32 bits in an extended template. The cast lets 0xFFFFFFFF match an id of
        // -1.
        EXPECT_EQ(static_cast<int>(in.Dword()), expected.id);
        std::wstring className = Wide(expected.className);
        for (wchar_t& c : className) {
            c = towupper(c);
        }
        EXPECT_EQ(ClassName(in.TextOrOrdinal()), className);
        EXPECT_EQ(in.TextOrOrdinal(), Wide(expected.text));
        // The count is read before Skip() runs, so the skip starts just behind it.
        in.Skip(in.Word());  // creation data
    }
    EXPECT_FALSE(in.Failed()) << "the template ends early";
}

TEST(Resources, VersionAndManifest)
{
    ProgramFile program;
    const std::string version = program.Resource(MAKEINTRESOURCEA(VS_VERSION_INFO), RT_VERSION);
    const DWORD signature = 0xFEEF04BD;
    // Finds the fixed record by its signature, stored as the bytes BD 04 EF FE, and so needs no
    // parsing of the header and padding in front of it.
    const size_t at = version.find(std::string(reinterpret_cast<const char*>(&signature), sizeof signature));
    ASSERT_NE(at, std::string::npos) << "no fixed version record";
    VS_FIXEDFILEINFO fixed = {};
    ASSERT_LE(at + sizeof fixed, version.size());
    std::memcpy(&fixed, version.data() + at, sizeof fixed);
    // What Explorer shows is the version that names the ZIP.
    unsigned parts[4] = {};
    ASSERT_EQ(std::sscanf(PROJECT_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]), 4);
    const DWORD high = MAKELONG(parts[1], parts[0]);
    const DWORD low = MAKELONG(parts[3], parts[2]);
    EXPECT_EQ(fixed.dwFileVersionMS, high);
    EXPECT_EQ(fixed.dwFileVersionLS, low);
    EXPECT_EQ(fixed.dwProductVersionMS, high);
    EXPECT_EQ(fixed.dwProductVersionLS, low);

    // The manifest that Windows reads when the process starts.
    const std::string manifest = program.Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_FALSE(manifest.empty()) << "no manifest as resource 1 of type 24";
    for (const char* part : {"level=\"asInvoker\"",
                             "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
                             ">true</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>"}) {
        // Looks only for the presence of each piece of text, wherever it stands in the manifest.
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

namespace {

// Stores the first name through `param`, which holds the address of the caller's pointer, and ends
// the enumeration by returning FALSE.
BOOL CALLBACK FirstGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
    *reinterpret_cast<LPSTR*>(param) = name;
    return FALSE;
}

}  // namespace

// The icon and its paused variant hold every size Windows asks for from
// 100% to 250% scale, in 32 bits: bitmaps up to 64, which XP reads, and
// PNG at 256. The first group, the one Explorer shows, is the icon.
TEST(Resources, TheIconAndItsPausedVariantInEverySize)
{
    const std::vector<int> sizes = {16, 20, 24, 32, 40, 48, 64, 256};
    for (int id : {IDI_VELMORA, IDI_VELMORA_PAUSED}) {
        SCOPED_TRACE("icon " + std::to_string(id));
        const std::vector<IconImage> images = ProgramIconImages(BuiltProgram(), id);
        std::vector<int> found;
        for (const IconImage& image : images) {
            found.push_back(image.size);
            EXPECT_EQ(image.bitCount, 32) << image.size;
            // The first eight bytes, or fewer if the image is shorter, so that a cut image fails
            // the comparison instead of being read past its end.
            const std::string head(image.bytes.begin(), image.bytes.begin() + std::min<size_t>(8, image.bytes.size()));
            if (image.size == 256) {
                EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
                continue;
            }
            const std::vector<uint32_t> pixels = ProgramIconPixels(BuiltProgram(), id, image.size);
            ASSERT_EQ(pixels.size(), static_cast<size_t>(image.size) * image.size) << image.size;
            // A landscape frame: clear above and below it, opaque in its middle.
            const int middle = image.size / 2;
            EXPECT_EQ(pixels[0] >> 24, 0u) << image.size;
            // The top byte of a pixel is its alpha. At size 16 this is row 8, column 4, index 8 *
            // 16 + 4 = 132.
            EXPECT_EQ(pixels[static_cast<size_t>(middle) * image.size + middle / 2] >> 24, 0xFFu) << image.size;
        }
        // Compares the order too: the images have to be listed from the smallest to the largest,
        // without repeats.
        EXPECT_EQ(found, sizes);
    }
    for (int size : {16, 32}) {
        EXPECT_NE(ProgramIconPixels(BuiltProgram(), IDI_VELMORA, size), ProgramIconPixels(BuiltProgram(), IDI_VELMORA_PAUSED, size)) << size;
    }

    HMODULE module = LoadLibraryExA(BuiltProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    LPSTR first = nullptr;
    EnumResourceNamesA(module, RT_GROUP_ICON, FirstGroup, reinterpret_cast<LONG_PTR>(&first));
    // A numeric name is carried in the pointer's value itself, so it can still be compared after
    // the enumeration.
    EXPECT_TRUE(IS_INTRESOURCE(first) && reinterpret_cast<ULONG_PTR>(first) == IDI_VELMORA);
    FreeLibrary(module);
}
