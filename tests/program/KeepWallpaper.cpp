// Every end-to-end test leaves the desktop wallpaper, shown and stored, as
// it found it: the program under test changes both.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"

namespace {

class KeepWallpaper : public ::testing::Environment {
public:
    void SetUp() override { keeper_ = std::make_unique<WallpaperKeeper>(WallpaperNow()); }
    void TearDown() override { keeper_.reset(); }

private:
    std::unique_ptr<WallpaperKeeper> keeper_;
};

::testing::Environment* const g_keepWallpaper = ::testing::AddGlobalTestEnvironment(new KeepWallpaper);

}  // namespace
