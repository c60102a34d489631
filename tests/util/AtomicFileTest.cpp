#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/TestFiles.h"
#include "util/AtomicFile.h"
#include "util/FileLock.h"
#include "util/SmallFile.h"

namespace {

// Holds `path` as the program's readers do while they read it: inside its
// lock, open for reading with every sharing Windows offers, until Release().
class ReadInProgress {
public:
    explicit ReadInProgress(const std::string& path) : path_(path)
    {
        holding_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { WithFileLock(path_.c_str(), Hold, this); });
        WaitForSingleObject(holding_, INFINITE);
    }
    ~ReadInProgress()
    {
        Release();
        CloseHandle(holding_);
        CloseHandle(release_);
    }
    ReadInProgress(const ReadInProgress&) = delete;
    ReadInProgress& operator=(const ReadInProgress&) = delete;

    bool opened() const { return opened_; }

    void Release()
    {
        SetEvent(release_);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    static bool Hold(void* context)
    {
        ReadInProgress* self = static_cast<ReadInProgress*>(context);
        HANDLE file = CreateFileA(self->path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        self->opened_ = file != INVALID_HANDLE_VALUE;
        SetEvent(self->holding_);
        WaitForSingleObject(self->release_, INFINITE);
        if (self->opened_) {
            CloseHandle(file);
        }
        return true;
    }

    std::string path_;
    HANDLE holding_;
    HANDLE release_;
    bool opened_ = false;
    std::thread thread_;
};

// The path of a ~cv file in `dir` that no one holds open; empty while there
// is none.
std::string ClosedNewFileIn(const TempDir& dir)
{
    for (const std::string& name : ListDirectory(dir.path)) {
        if (name.compare(0, 3, "~cv") != 0) {
            continue;
        }
        const std::string path = dir / name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
    }
    return std::string();
}

// A writer that tells when it runs and waits for the test's word.
struct GatedText {
    std::string text;
    HANDLE writing;
    HANDLE go;
};

bool WriteWhenTold(HANDLE file, void* context)
{
    GatedText* gated = static_cast<GatedText*>(context);
    SetEvent(gated->writing);
    WaitForSingleObject(gated->go, INFINITE);
    return WriteTextToFile(file, &gated->text);
}

}  // namespace

// A replace that meets a reader of the program in the middle of its read
// waits for it, its new file closed beside the target, and succeeds; a run
// that starts meanwhile and clears the leftovers of crashed writes leaves
// that file alone.
TEST(ReplaceFileAtomically, WaitsForAReadInProgressAndARunLeavesItsNewFile)
{
    TempDir temp("atomicwait");
    const std::string target = temp / "monitors.txt";
    WriteBytes(target, "old");
    GatedText gated = {"new", CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int result = -1;
    std::thread writer([&] {
        result = ReplaceFileAtomically(target.c_str(), WriteWhenTold, &gated);
        SetEvent(done);
    });
    WaitForSingleObject(gated.writing, INFINITE);
    ReadInProgress reading(target);
    ASSERT_TRUE(reading.opened());
    SetEvent(gated.go);
    std::string waiting;
    while (waiting.empty() && WaitForSingleObject(done, 0) == WAIT_TIMEOUT) {
        waiting = ClosedNewFileIn(temp);
        SwitchToThread();
    }
    RemoveAtomicLeftovers(temp.path.c_str());
    EXPECT_NE(waiting, "");
    EXPECT_TRUE(FileExists(waiting));
    reading.Release();
    writer.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(ListDirectory(temp.path).size(), 1u);
    CloseHandle(done);
    CloseHandle(gated.writing);
    CloseHandle(gated.go);
}

// The program's readers and writers of one file, over and over at once:
// every replace succeeds and every read finds one whole text.
TEST(ReplaceFileAtomically, ReadersOfTheProgramNeverMakeItFail)
{
    TempDir temp("atomicreaders");
    const std::string target = temp / "history.txt";
    const std::string texts[] = {std::string(100000, 'a'), std::string(50000, 'b')};
    WriteBytes(target, texts[0]);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE firstRead = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int reads = 0;
    int mixed = 0;
    std::thread reader([&] {
        do {
            std::string text;
            if (ReadSmallFile(target.c_str(), 1 << 20, &text) != kSmallFileRead ||
                (text != texts[0] && text != texts[1])) {
                ++mixed;
            }
            ++reads;
            SetEvent(firstRead);
        } while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT);
    });
    WaitForSingleObject(firstRead, INFINITE);
    for (int i = 1; i <= 100; ++i) {
        std::string text = texts[i % 2];
        EXPECT_EQ(ReplaceFileAtomically(target.c_str(), WriteTextToFile, &text, false), 1) << "write " << i;
    }
    SetEvent(stop);
    reader.join();
    CloseHandle(stop);
    CloseHandle(firstRead);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(ReadBytes(target), texts[0]);
}
