// The plug-ins that this build makes: the test fixtures (tests/plugins) and
// the shipped ones (plugins/).
#pragma once

#include <string>

// Full path of a built plug-in: "filter_png" gives ...\tests\plugins\filter_png.spi,
// a shipped one such as "stbimage" ...\plugins\stbimage.spi.
std::string BuiltPlugin(const std::string& name);

// Directory that holds needsdep.spi and the DLL it imports.
std::string BuiltDependencyDir();

// Copies a built plug-in into `dir` under `fileName`; fails the test on error.
void CopyPlugin(const std::string& name, const std::string& dir, const std::string& fileName);
