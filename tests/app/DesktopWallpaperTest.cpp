/*
 * Exercises setting and reading the wallpaper against the real settings of the current user, which
 * live in two places: the registry value under the desktop key and the live setting reached
 * through SystemParametersInfo. Tests put different paths in the two, make a call, then check each
 * place separately. Reading depends on the platform version, so those cases run wallpaper_probe as
 * a child process that prints the version it was told, the result and the raw buffer. The fixture
 * and the scoped helpers put back what a test changes, so their order of destruction matters.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "desktop/DesktopWallpaper.h"
#include "tests/app/Pictures.h"
#include "tests/desktop/DesktopStyle.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
// Room for 260 characters and a terminator.
const size_t kBufferSize = 261;
const char kSentinel = '\xA5';  // what wallpaper_probe fills its buffer with
const char kShown[] = "C:\\shown.bmp";  // a desktop setting no stored value has
const char kAppDefaults[] = "Software\\Wine\\AppDefaults";

// HKCU\Control Panel\Desktop\Wallpaper as stored.
struct Value {
    // Tells a missing value from one that is stored with no bytes.
    bool exists = false;
    DWORD type = 0;
    // The raw data, including a terminator if one was stored.
    std::string bytes;
};

// Adds no terminator: callers append '\0' themselves, so that a value stored without one can be
// described too.
Value Text(const std::string& bytes)
{
    return {true, REG_SZ, bytes};
}

// Asks for the size first and then for the data, so a value of any length comes back whole. A
// missing key or value gives exists == false.
Value ReadStored()
{
    Value value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return value;
    }
    DWORD size = 0;
    if (RegQueryValueExA(key, "Wallpaper", nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        value.exists = RegQueryValueExA(key, "Wallpaper", nullptr, &value.type,
                                        reinterpret_cast<BYTE*>(&value.bytes[0]), &size) == ERROR_SUCCESS;
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    return value;
}

// Values are compared through this text rather than field by field, so a failed check prints the
// type, the size and every byte.
std::string Describe(const Value& value)
{
    if (!value.exists) {
        return "missing";
    }
    return "type " + std::to_string(value.type) + ", " + std::to_string(value.bytes.size()) +
           " bytes: " + Hex(value.bytes);
}

// Creates the key if it is not there, writes exactly the bytes given, then reads them back,
// because a test of odd values proves nothing if the registry altered them on the way in.
void Store(const Value& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value.exists) {
        // A text whose next byte is zero would get that byte counted too, so
        // a value without a terminator is passed with something after it.
        const std::string data = value.bytes + 'X';
        RegSetValueExA(key, "Wallpaper", 0, value.type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(value.bytes.size()));
    } else {
        RegDeleteValueA(key, "Wallpaper");
    }
    RegCloseKey(key);
    EXPECT_EQ(Describe(ReadStored()), Describe(value)) << "cannot prepare the stored value";
}

// The buffer starts zeroed, so a failed call gives an empty string as well as a failed
// expectation.
std::string Desktop()
{
    char path[kBufferSize] = {};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof path, path, 0));
    return path;
}

// The last argument is 0, so the change is not written to the user profile and the stored registry
// value stays as the test prepared it.
void SetDesktop(const std::string& path)
{
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), 0));
}

// The text in a returned buffer, up to its terminator.
std::string Terminated(const std::string& buffer)
{
    // Without a terminator `end` is npos, the expectation fails and the whole buffer is returned.
    const size_t end = buffer.find('\0');
    EXPECT_NE(end, std::string::npos) << "no terminator in " << Hex(buffer);
    return buffer.substr(0, end);
}

// "C:\ppp...p.bmp", `length` characters.
std::string PathOf(size_t length)
{
    // The 7 is "C:\" plus ".bmp", so PathOf(259) holds 252 letters. A length below 7 would wrap
    // around, as size_t is unsigned.
    return "C:\\" + std::string(length - 7, 'p') + ".bmp";
}

// A 1x1 24-bit picture.
std::string SmallBitmap()
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    // The array has 4 bytes because the literal's own terminator counts; it serves as the row
    // padding, making the file 14 + 40 + 4 = 58 bytes.
    const char pixel[] = "\x20\x80\xE0";  // and one byte to fill the row to 4
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + sizeof pixel;
    info.biSize = sizeof info;
    info.biWidth = 1;
    info.biHeight = 1;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(pixel, sizeof pixel);
    return bytes;
}

// Puts back the stored value and the desktop setting a test changes.
class DesktopWallpaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        storedBefore_ = ReadStored();
        desktopBefore_ = Desktop();
    }

    void TearDown() override
    {
        // The order is free here, since SetDesktop leaves the stored value alone.
        Store(storedBefore_);
        SetDesktop(desktopBefore_);
    }

private:
    Value storedBefore_;
    std::string desktopBefore_;
};

// Takes HKCU\Control Panel\Desktop away, with its subkeys, and puts it back
// from a copy when it goes away.
class DesktopKeyRemoved {
public:
    // The process id in the name keeps two test programs running at once from sharing a backup
    // key.
    DesktopKeyRemoved() : backup_("Software\\rwt-desktop-" + std::to_string(GetCurrentProcessId()))
    {
        HKEY desktop = nullptr;
        HKEY copy = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &desktop) == ERROR_SUCCESS) {
            if (RegCreateKeyExA(HKEY_CURRENT_USER, backup_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &copy, nullptr) == ERROR_SUCCESS) {
                // Becomes true only when the whole tree was copied; both the deletion below and
                // the destructor depend on it.
                saved_ = RegCopyTreeA(desktop, nullptr, copy) == ERROR_SUCCESS;
                RegCloseKey(copy);
            }
            RegCloseKey(desktop);
        }
        EXPECT_TRUE(saved_) << "cannot copy the desktop key";
        // Without a complete copy the key is left in place, as there would be nothing to restore
        // it from.
        if (saved_) {
            EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, kDesktopKey), ERROR_SUCCESS);
        }
    }

    ~DesktopKeyRemoved()
    {
        if (!saved_) {
            return;
        }
        // Clears what the test created under the key; otherwise the copy would be merged into it
        // and new values would survive.
        RegDeleteTreeA(HKEY_CURRENT_USER, kDesktopKey);
        HKEY desktop = nullptr;
        HKEY copy = nullptr;
        LONG restored = RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, &desktop, nullptr);
        if (restored == ERROR_SUCCESS) {
            restored = RegOpenKeyExA(HKEY_CURRENT_USER, backup_.c_str(), 0, KEY_READ, &copy);
            if (restored == ERROR_SUCCESS) {
                restored = RegCopyTreeA(copy, nullptr, desktop);
                RegCloseKey(copy);
            }
            RegCloseKey(desktop);
        }
        EXPECT_EQ(restored, ERROR_SUCCESS) << "the desktop key was not restored; its copy is HKCU\\" << backup_;
        // The backup is deleted only after a successful restore. If that failed it stays, and the
        // message above tells where to find it.
        if (restored == ERROR_SUCCESS) {
            RegDeleteTreeA(HKEY_CURRENT_USER, backup_.c_str());
        }
    }

    DesktopKeyRemoved(const DesktopKeyRemoved&) = delete;
    DesktopKeyRemoved& operator=(const DesktopKeyRemoved&) = delete;

private:
    std::string backup_;
    bool saved_ = false;
};

struct ProbeResult {
    unsigned long major = 0;  // platform version the probe was told
    // Stays -1 when the probe's output cannot be parsed, which differs from the 0 and 1 the tests
    // expect.
    int result = -1;
    std::string buffer;  // all 261 bytes
};

// A copy of wallpaper_probe under a name of its own. Wine tells a program the
// platform version set for its name under AppDefaults, so with `nt40` the copy
// is told 4.0; the entry is removed with the copy.
class Probe {
public:
    explicit Probe(bool nt40) : dir_("probe")
    {
        // Process id and counter give each copy a name of its own, so an AppDefaults entry made
        // for one copy does not affect another.
        static int copies = 0;
        const std::string name =
            "wpprobe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++copies) + ".exe";
        path_ = dir_ / name;
        EXPECT_TRUE(CopyFileA((TestProgramDir() + "\\wallpaper_probe.exe").c_str(), path_.c_str(), TRUE))
            << "cannot copy the probe to " << path_;
        appDefaults_ = std::string(kAppDefaults) + "\\" + name;
        if (nt40) {
            HKEY key = nullptr;
            EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, appDefaults_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_SET_VALUE, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            // Five bytes: the four characters and the terminator.
            RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("nt40"), 5);
            RegCloseKey(key);
        }
    }

    ~Probe()
    {
        // Also runs for a copy made without `nt40`. There is no entry then, and the result is
        // ignored.
        RegDeleteKeyA(HKEY_CURRENT_USER, appDefaults_.c_str());
    }

    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Starts the copy and parses "major|result|" followed by the buffer as two hex digits per byte
    // with one separator character between them. A new process is started for each call, so it
    // sees whatever was stored just before.
    ProbeResult Run(const std::string& argument = "") const
    {
        const ChildResult child = RunChild("\"" + path_ + "\" " + argument);
        EXPECT_TRUE(child.started) << path_;
        EXPECT_EQ(child.exitCode, 0u) << child.err;
        ProbeResult probe;
        int used = 0;
        // %n stores how many characters were consumed and is not counted in the return value,
        // hence 2. For "5|1|43 3A" `used` is 4, and the loop reads "43" at 4 and "3A" at 7, giving
        // "C:".
        if (std::sscanf(child.out.c_str(), "%lu|%d|%n", &probe.major, &probe.result, &used) == 2) {
            for (size_t at = used; at + 1 < child.out.size(); at += 3) {
                probe.buffer += static_cast<char>(std::strtoul(child.out.substr(at, 2).c_str(), nullptr, 16));
            }
        }
        // Fails for unparsable output too, because the buffer is then empty.
        EXPECT_EQ(probe.buffer.size(), kBufferSize) << "probe printed: " << child.out;
        return probe;
    }

private:
    TempDir dir_;
    std::string path_;
    std::string appDefaults_;
};

}  // namespace

TEST_F(DesktopWallpaper, WithoutSaveOnlyTheDesktopChanges)
{
    TempDir dir("wallpaper");
    const std::string picture = dir / "sky.bmp";
    WriteBytes(picture, SmallBitmap());
    // Starting with no value shows that none is created; starting with one shows that it is not
    // overwritten.
    const Value before[] = {Value(), Text(std::string("C:\\stored.bmp") + '\0')};
    for (const Value& value : before) {
        SCOPED_TRACE("stored before: " + Describe(value));
        Store(value);
        // Moves the desktop off the picture, so the second round cannot pass on what the first one
        // left.
        SetDesktop(kShown);

        EXPECT_EQ(SetWallpaper(picture.c_str(), 0), 1);
        EXPECT_EQ(Desktop(), picture);
        char out[kBufferSize];
        // Filled with non-zero bytes, so a terminator found later must have been written by the
        // call.
        std::memset(out, kSentinel, sizeof out);
        EXPECT_NE(GetCurrentWallpaper(out), 0);
        EXPECT_EQ(Terminated(std::string(out, sizeof out)), picture);
        EXPECT_EQ(Describe(ReadStored()), Describe(value));
    }
}

TEST_F(DesktopWallpaper, SaveStoresThePathCreatingWhatIsMissing)
{
    const std::string path = "C:\\wp-12.bmp";  // 12 characters
    WriteBytes(path, SmallBitmap());
    for (const bool keyMissing : {false, true}) {
        SCOPED_TRACE(keyMissing ? "no desktop key" : "no Wallpaper value");
        SetDesktop(kShown);
        std::unique_ptr<DesktopKeyRemoved> removed;
        if (keyMissing) {
            // From here to the end of this round the key is gone; destroying `removed` brings it
            // back, before the fixture's TearDown writes to it.
            removed = std::make_unique<DesktopKeyRemoved>();
            HKEY key = nullptr;
            EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        } else {
            Store(Value());
        }

        EXPECT_EQ(SetWallpaper(path.c_str(), 1), 1);
        const Value stored = ReadStored();
        EXPECT_TRUE(stored.exists);
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
        // The 12 characters and the terminator, which has to be counted in the stored size.
        EXPECT_EQ(stored.bytes.size(), 13u);
        EXPECT_EQ(stored.bytes, path + '\0');
        EXPECT_EQ(Desktop(), path);
    }
    // This file lies outside any TempDir, so it is deleted by hand.
    DeleteFileA(path.c_str());
}

TEST_F(DesktopWallpaper, NullOrEmptyPathChangesNothing)
{
    const Value stored = Text(std::string("C:\\stored.bmp") + '\0');
    Store(stored);
    SetDesktop(kShown);
    // The cast gives both list elements the type const char*; a bare nullptr would stop the list's
    // type from being deduced.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        for (const int save : {0, 1}) {
            SCOPED_TRACE(std::string(path == nullptr ? "null" : "empty") + " path, save " + std::to_string(save));
            EXPECT_EQ(SetWallpaper(path, save), 0);
            EXPECT_EQ(Describe(ReadStored()), Describe(stored));
            EXPECT_EQ(Desktop(), kShown);
        }
    }
}

TEST_F(DesktopWallpaper, APictureTheDesktopRefusesIsNotStored)
{
    TempDir dir("refused");
    const std::string picture = dir / "sky.bmp";
    WriteBytes(picture, SmallBitmap());
    const Value stored = Text(std::string("C:\\stored.bmp") + '\0');
    Store(stored);
    // The paths are quoted because a folder name may contain spaces.
    const std::string probe = "\"" + TestProgramDir() + "\\wallpaper_probe.exe\" set \"" + picture + "\"";
    const std::string tiled = "\"" + TestProgramDir() + "\\wallpaper_probe.exe\" tile \"" + picture + "\"";
    {
        // In force until the block closes, after which the same command must succeed. That shows
        // the refusal, not the picture or the command line, caused the 0.
        WallpaperRefused refused;
        ASSERT_TRUE(refused.Refusing());
        const ChildResult child = RunChild(probe);
        EXPECT_EQ(child.out, "0");
        EXPECT_EQ(Describe(ReadStored()), Describe(stored));
        // Nor does a refused tiled picture leave the tile style behind.
        StyleKeeper style;
        // Known values for an untiled desktop, so a tile style written before the refusal and not
        // taken back would show.
        SetDesktopValue("TileWallpaper", "0");
        SetDesktopValue("WallpaperStyle", "10");
        EXPECT_EQ(RunChild(tiled).out, "0");
        EXPECT_EQ(Describe(ReadStored()), Describe(stored));
        EXPECT_EQ(DesktopValue("TileWallpaper"), "0");
        EXPECT_EQ(DesktopValue("WallpaperStyle"), "10");
    }
    // The same call, taken.
    EXPECT_EQ(RunChild(probe).out, "1");
    EXPECT_EQ(Describe(ReadStored()), Describe(Text(picture + '\0')));
}

TEST_F(DesktopWallpaper, VersionFourReadsTheStoredValue)
{
    SetDesktop(kShown);
    // One copy serves all cases. It is told version 4.0, which makes it read the registry value
    // instead of the desktop setting.
    const Probe probe(true);
    struct Case {
        const char* what;
        Value stored;
        int result;
        std::string text;  // `out` up to its terminator; with result 0 it must be untouched
    };
    // The limit is on stored bytes, not characters: 260 bytes are accepted with or without a
    // terminator among them, 261 are refused. An accepted value always comes back terminated,
    // which for 260 unterminated characters takes all 261 bytes of the buffer.
    const Case cases[] = {
        {"259 characters and terminator, 260 bytes", Text(PathOf(259) + '\0'), 1, PathOf(259)},
        {"260 characters without terminator", Text(PathOf(260)), 1, PathOf(260)},
        {"short, without terminator", Text("C:\\pic.bmp"), 1, "C:\\pic.bmp"},
        {"260 characters and terminator, 261 bytes", Text(PathOf(260) + '\0'), 0, ""},
        {"no value", Value(), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.stored);
        const ProbeResult seen = probe.Run();
        // Stops the test, since under another version the probe would read the desktop setting and
        // the cases below would mean nothing.
        ASSERT_EQ(seen.major, 4u) << "Wine did not apply HKCU\\Software\\Wine\\AppDefaults";
        EXPECT_EQ(seen.result, c.result);
        if (c.result == 1) {
            EXPECT_EQ(Terminated(seen.buffer), c.text);
        } else {
            // On failure every byte must still be the sentinel, so not even an empty string may be
            // written.
            EXPECT_EQ(Hex(seen.buffer), Hex(std::string(kBufferSize, kSentinel)));
        }
    }

    // A short, valid value, so the 0 below can only come from the null buffer.
    Store(Text(PathOf(20) + '\0'));
    EXPECT_EQ(probe.Run("null").result, 0) << "with no buffer";
}

TEST_F(DesktopWallpaper, AboveVersionFourReadsTheDesktopSetting)
{
    // The two places hold different paths, so the text returned tells which one was read.
    Store(Text(std::string("C:\\stored.bmp") + '\0'));
    SetDesktop(kShown);
    // The temporary Probe lives until the end of this statement, so its file is still there while
    // the child runs.
    const ProbeResult probe = Probe(false).Run();
    EXPECT_GT(probe.major, 4u);
    EXPECT_EQ(probe.result, 1);
    EXPECT_EQ(Terminated(probe.buffer), kShown);
}

TEST_F(DesktopWallpaper, APathTooLongForTheBufferReadsAsNoWallpaper)
{
    // 140 two-byte characters: 283 bytes in code page 932, though the
    // desktop, which keeps the path in UTF-16, holds it whole.
    std::string longPath = "C:\\";
    for (int i = 0; i < 140; ++i) {
        longPath += "壁";
    }
    SetDesktop(longPath);
    const ProbeResult probe = Probe(false).Run();
    // Unlike the version 4 case, failure here leaves an empty string in the buffer rather than the
    // sentinel bytes.
    EXPECT_EQ(probe.result, 0);
    EXPECT_EQ(Terminated(probe.buffer), "") << "a cut path would name another file";

    // What fits is still read whole.
    const std::string fits = PathOf(200);
    SetDesktop(fits);
    const ProbeResult whole = Probe(false).Run();
    EXPECT_EQ(whole.result, 1);
    EXPECT_EQ(Terminated(whole.buffer), fits);
}
