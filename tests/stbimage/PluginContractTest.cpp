// The input-plug-in contract as Susie hosts use it: plug-in texts, the two
// kinds of IsSupported data, file input at an offset and memory input, and
// the progress callback.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/stbimage/StbImageSpi.h"
#include "tests/support/TestFiles.h"

namespace {

// Returns the text and puts the function's own return value in `answer`. The last byte is set to
// null beforehand, so an unwritten buffer of 128 reads as 127 z's instead of running past its end.
// For size 0 one byte is still allocated, which gives the call a valid pointer along with the size
// 0.
std::string Text(int infoNumber, int* answer, int bufferSize = 128)
{
    // Filled, so that a text left unwritten shows.
    std::vector<char> buffer(bufferSize > 0 ? bufferSize : 1, 'z');
    buffer.back() = '\0';
    *answer = Spi().getPluginInfo(infoNumber, buffer.data(), bufferSize);
    return bufferSize > 0 ? std::string(buffer.data()) : std::string();
}

// A file's first 2048 bytes, zeros after a shorter file, as hosts pass them.
std::string Head(const std::string& bytes)
{
    std::string head = bytes.substr(0, kSusieHeadSize);
    head.resize(kSusieHeadSize, '\0');
    return head;
}

// The address travels in a DWORD, which holds a whole pointer only in a 32-bit build. The padded
// copy is a named variable because it has to live until the call returns.
int IsSupportedHead(const char* path, const std::string& bytes)
{
    const std::string head = Head(bytes);
    return Spi().isSupported(path, reinterpret_cast<DWORD>(head.data()));
}

// JPEG appears twice because the second file stores its picture turned, so its shown size differs
// from its stored one.
const char* const kOneOfEach[] = {"png-rgba8.png", "jpeg-444.jpg", "orientation-6.jpg", "gif-transparent.gif",
                                  "tga-rgba32-topdown.tga", "psd-rgb8-packbits.psd"};

}  // namespace

TEST(PluginContract, EveryExtensionOfEveryFilterIsRead)
{
    int answer = 0;
    EXPECT_EQ(Text(0, &answer), "00IN");
    EXPECT_EQ(answer, 4);
    EXPECT_NE(Text(1, &answer), "");

    // Each filter is one format: a sample of it, named with each of the
    // filter's extensions, is accepted and decoded; and each format with
    // samples has a filter.
    const char* const samples[] = {"png-rgb8.png", "jpeg-444.jpg", "gif-animated.gif", "tga-rgb24.tga",
                                   "psd-rgb8.psd"};
    std::vector<std::string> covered;
    TempDir dir("filters");
    int infoNumber = 2;
    // Filters have the even numbers from 2, each followed by its description at the next odd
    // number. The first number that answers 0 ends the list, and infoNumber keeps it for the
    // unknown numbers tested below.
    for (;; infoNumber += 2) {
        const std::string filter = Text(infoNumber, &answer);
        if (answer == 0) {
            break;
        }
        // The answer counts the characters without the terminating null.
        EXPECT_EQ(answer, static_cast<int>(filter.size()));
        EXPECT_NE(Text(infoNumber + 1, &answer), "") << filter;
        std::vector<std::string> extensions;
        const char* sample = nullptr;
        // Splits the filter at semicolons: in "*.jpg;*.jpeg" the first end is 5, which gives
        // "*.jpg", and the next start is 6. For the last pattern end is npos, and substr cuts the
        // huge length down to what is left.
        for (size_t start = 0;;) {
            const size_t end = filter.find(';', start);
            const std::string pattern = filter.substr(start, end - start);
            ASSERT_EQ(pattern.substr(0, 2), "*.") << filter;
            extensions.push_back(pattern.substr(2));
            for (const char* candidate : samples) {
                const std::string name = candidate;
                // Compares from the dot on, ".jpg" with ".jpg". One matching extension is enough
                // to choose the sample for the whole filter, so "*.jpeg" needs no sample named
                // that way.
                if (name.substr(name.find('.')) == pattern.substr(1)) {
                    sample = candidate;
                }
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        ASSERT_NE(sample, nullptr) << filter << " names no format with samples";
        covered.push_back(sample);
        const std::string bytes = ReadBytes(SamplePath(sample));
        // The same bytes go under each name, so an extension that is listed but not accepted fails
        // here.
        for (const std::string& extension : extensions) {
            const std::string path = dir / ("picture." + extension);
            WriteBytes(path, bytes);
            EXPECT_EQ(IsSupportedHead(path.c_str(), bytes), 1) << path;
            HLOCAL info = nullptr;
            HLOCAL bits = nullptr;
            ASSERT_EQ(Spi().getPicture(path.c_str(), 0, 0, &info, &bits, nullptr, 0), 0) << path;
            TakeDib(info, bits);
        }
    }
    // One filter for each of the five samples; a format left without a filter makes the count too
    // small.
    EXPECT_EQ(covered.size(), sizeof samples / sizeof samples[0]);
    // The 128 bytes of Text's buffer less its terminator: for an unknown number nothing may be
    // written, not even an empty text.
    const std::string untouched(127, 'z');
    for (int unknown : {infoNumber, infoNumber + 1, -1, 1000}) {
        EXPECT_EQ(Text(unknown, &answer), untouched) << unknown;
        EXPECT_EQ(answer, 0) << unknown;
    }

    // A short buffer gets a cut, terminated text; none at all gets nothing.
    const std::string first = Text(2, &answer);
    // Four bytes hold three characters and the null, and the answer is the length copied, not that
    // of the full text.
    EXPECT_EQ(Text(2, &answer, 4), first.substr(0, 3));
    EXPECT_EQ(answer, 3);
    EXPECT_EQ(Spi().getPluginInfo(2, nullptr, 128), 0);
    Text(2, &answer, 0);
    EXPECT_EQ(answer, 0);
}

TEST(PluginContract, IsSupportedReadsTheHeadAtTheAddress)
{
    for (const char* file : kOneOfEach) {
        EXPECT_EQ(IsSupportedHead(file, ReadBytes(SamplePath(file))), 1) << file;
    }
    // The host sets bitmaps itself; a TGA header counts only in a file named so.
    const std::string tga = ReadBytes(SamplePath("tga-rgb24.tga"));
    // Head pads these to 2048 bytes, so "zeros.png" is nothing but zeros and "short.png" is the
    // first half of the PNG signature followed by zeros.
    const struct {
        const char* path;
        std::string bytes;
    } refused[] = {
        {"picture.bmp", "BM" + std::string(60, '\0')},
        {"picture.png", tga},
        {nullptr, tga},
        {"zeros.png", ""},
        {"text.jpg", "This is not a picture at all, only some text."},
        {"short.png", "\x89PNG"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(IsSupportedHead(c.path, c.bytes), 0) << (c.path != nullptr ? c.path : "(no path)");
    }
    // The extension counts in capitals too.
    EXPECT_EQ(IsSupportedHead("PICTURE.TGA", tga), 1);
    EXPECT_EQ(Spi().isSupported("picture.png", 0), 0);
}

TEST(PluginContract, IsSupportedReadsAFileHandleFromItsPositionAndPutsThePositionBack)
{
    TempDir dir("handle");
    // The picture starts at exactly 1000, so position 0 finds junk and 1001 misses the first
    // signature byte.
    const std::string junk(1000, 'j');
    const std::string path = dir / "inside.dat";
    WriteBytes(path, junk + ReadBytes(SamplePath("png-rgb8.png")));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const DWORD value = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(file));
    // IsSupported gets a handle and an address in the same parameter and can tell them apart only
    // by value. A handle above 0xFFFF would be taken for a pointer, so the test stops before
    // passing one.
    ASSERT_LE(value, 0xFFFFu) << "Wine gave a handle that reads as an address";

    struct Case {
        LONG position;
        int supported;
    };
    // Position 1000 comes again at the end, to show that refusals leave the handle usable.
    for (const Case& c : {Case{1000, 1}, Case{0, 0}, Case{1001, 0}, Case{1000, 1}}) {
        ASSERT_EQ(SetFilePointer(file, c.position, nullptr, FILE_BEGIN), static_cast<DWORD>(c.position));
        EXPECT_EQ(Spi().isSupported(path.c_str(), value), c.supported) << c.position;
        // A move by 0 from the current position changes nothing and returns where the file stands.
        EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), static_cast<DWORD>(c.position));
    }
    CloseHandle(file);

    // A TGA behind a handle still needs its name.
    const std::string tgaPath = dir / "p.tga";
    WriteBytes(tgaPath, ReadBytes(SamplePath("tga-rgb24.tga")));
    file = CreateFileA(tgaPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Spi().isSupported(tgaPath.c_str(), static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(file))), 1);
    // Same handle, same bytes, another extension: the name alone decides.
    EXPECT_EQ(Spi().isSupported("p.png", static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(file))), 0);
    CloseHandle(file);
}

TEST(PluginContract, FileAtAnOffsetAndMemoryGiveThePicture)
{
    TempDir dir("inputs");
    const std::string junk(777, '\x5A');
    for (const char* file : kOneOfEach) {
        SCOPED_TRACE(file);
        const std::string bytes = ReadBytes(SamplePath(file));
        const std::string inside = dir / "archive.dat";
        // Junk on both sides: the picture must be found by the offset, and decoding must not
        // depend on the file ending with it.
        WriteBytes(inside, junk + bytes + junk);
        const Rgb expected = ExpectedPicture(file);

        SusiePictureInfo fromFile = {};
        SusiePictureInfo fromMemory = {};
        ASSERT_EQ(Spi().getPictureInfo(inside.c_str(), 777, 0, &fromFile), 0);
        ASSERT_EQ(Spi().getPictureInfo(bytes.data(), static_cast<LONG>(bytes.size()), 1, &fromMemory), 0);
        for (const SusiePictureInfo& info : {fromFile, fromMemory}) {
            EXPECT_EQ(info.width, expected.width);
            EXPECT_EQ(info.height, expected.height);
        }

        HLOCAL info = nullptr;
        HLOCAL bits = nullptr;
        ASSERT_EQ(Spi().getPicture(inside.c_str(), 777, 0, &info, &bits, nullptr, 0), 0);
        const Rgb shownFromFile = TakeDib(info, bits);
        int result = -2;
        const Rgb shownFromMemory = DecodeBytes(bytes, &result);
        ASSERT_EQ(result, 0);
        // Both inputs hold the same bytes, so they must agree exactly; only the comparison with
        // the expected picture needs a tolerance, for the lossy JPEGs.
        EXPECT_EQ(MaxDifference(shownFromFile, shownFromMemory), 0);
        EXPECT_LE(MaxDifference(shownFromFile, expected), 8);
    }
}

TEST(PluginContract, InputsThatCannotBeRead)
{
    TempDir dir("unreadable");
    const std::string text = dir / "text.png";
    WriteBytes(text, "no picture here");
    const std::string png = ReadBytes(SamplePath("png-rgb8.png"));
    struct Case {
        const char* name;
        LPCSTR source;
        LONG lengthOrOffset;
        UINT flags;
        int result;
    };
    // Case holds bare pointers, so these strings need names and must outlive the table.
    const std::string missing = dir / "missing.png";
    const std::string sample = SamplePath("png-rgb8.png");
    // A source that cannot be opened or read gives 6, readable data that is no known picture gives
    // 2, and an input type other than file or memory gives -1. Offset 1 is a valid place in the
    // file, but the PNG signature is incomplete from there, hence 2 and not 6.
    const Case cases[] = {
        {"missing file", missing.c_str(), 0, 0, 6},
        {"negative offset", sample.c_str(), -1, 0, 6},
        {"null buffer", nullptr, 100, 1, 6},
        {"other input type", png.data(), static_cast<LONG>(png.size()), 2, -1},
        {"not a picture", text.c_str(), 0, 0, 2},
        {"offset past the picture", sample.c_str(), 1, 0, 2},
        {"empty buffer", png.data(), 0, 1, 2},
    };
    // Both functions must answer the same code for the same input, and a failed getPicture must
    // leave both handles null.
    for (const Case& c : cases) {
        SusiePictureInfo record = {};
        EXPECT_EQ(Spi().getPictureInfo(c.source, c.lengthOrOffset, c.flags, &record), c.result) << c.name;
        HLOCAL info = nullptr;
        HLOCAL bits = nullptr;
        EXPECT_EQ(Spi().getPicture(c.source, c.lengthOrOffset, c.flags, &info, &bits, nullptr, 0), c.result)
            << c.name;
        EXPECT_EQ(info, nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
}

namespace {

struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
    size_t stopAt;  // the call (from 1) that asks to stop; 0 for none
};

// The call is logged before the comparison, so stopAt 1 stops at the first report, and 0 never
// matches because the log then holds at least one entry. A nonzero return asks the plug-in to
// stop. The log's address comes through a LONG, which again needs a 32-bit build.
int WINAPI Record(int done, int total, LONG data)
{
    ProgressLog* log = reinterpret_cast<ProgressLog*>(data);
    log->calls.emplace_back(done, total);
    return log->calls.size() == log->stopAt ? 1 : 0;
}

}  // namespace

TEST(PluginContract, ProgressIsReportedAndAStopLeavesNoHandles)
{
    // Reports come before decoding, every 64 rows of the DIB and at its end.
    const std::string bytes = ReadBytes(SamplePath("orientation-6.jpg"));
    // A run without a stop comes first: its number of reports sets the range of the loop below.
    ProgressLog full = {{}, 0};
    HLOCAL info = nullptr;
    HLOCAL bits = nullptr;
    ASSERT_EQ(Spi().getPicture(bytes.data(), static_cast<LONG>(bytes.size()), 1, &info, &bits, Record,
                               reinterpret_cast<LONG>(&full)),
              0);
    TakeDib(info, bits);
    ASSERT_GE(full.calls.size(), 2u);
    EXPECT_EQ(full.calls.front().first, 0);
    EXPECT_EQ(full.calls.back().first, full.calls.back().second);
    for (size_t i = 0; i < full.calls.size(); ++i) {
        // The total stays the same from the first report on, even before decoding, so the turn has
        // to be known by then.
        EXPECT_EQ(full.calls[i].second, 21) << "the shown height";
        if (i > 0) {
            // Progress may repeat a value but never goes back.
            EXPECT_GE(full.calls[i].first, full.calls[i - 1].first);
        }
    }

    // A stop at any report, before decoding or after the DIB is made.
    for (size_t stopAt = 1; stopAt <= full.calls.size(); ++stopAt) {
        ProgressLog log = {{}, stopAt};
        info = nullptr;
        bits = nullptr;
        EXPECT_EQ(Spi().getPicture(bytes.data(), static_cast<LONG>(bytes.size()), 1, &info, &bits, Record,
                                   reinterpret_cast<LONG>(&log)),
                  1)
            << stopAt;
        // No further report may follow the one that asked to stop.
        EXPECT_EQ(log.calls.size(), stopAt);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}
