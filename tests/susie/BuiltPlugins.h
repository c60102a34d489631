// The test plug-ins that this build makes (see tests/plugins).
#pragma once

#include <string>

// Full path of a built plug-in, "filter_png" giving ...\plugins\filter_png.spi.
std::string BuiltPlugin(const std::string& name);

// Directory that holds needsdep.spi and the DLL it imports.
std::string BuiltDependencyDir();

// Copies a built plug-in into `dir` under `fileName`; fails the test on error.
void CopyPlugin(const std::string& name, const std::string& dir, const std::string& fileName);
