// Every end-to-end test leaves the desktop wallpaper, shown and stored, as
// it found it: the program under test changes both.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"

namespace {

class KeepWallpaper : public ::testing::Environment {
public:
    void SetUp() override
    {
        shown_ = WallpaperNow();
        stored_ = StoredWallpaper();
    }
    void TearDown() override
    {
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(shown_.c_str()), 0);
        StoreWallpaper(stored_);
    }

private:
    std::string shown_;
    std::string stored_;
};

::testing::Environment* const g_keepWallpaper = ::testing::AddGlobalTestEnvironment(new KeepWallpaper);

}  // namespace
