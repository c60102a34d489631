// Running another Windows program from a test and collecting what it printed.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    bool started = false;
    unsigned long exitCode = 0;
    std::string out;  // standard output
    std::string err;  // standard error (Wine's debug channels write here)
};

// Starts `commandLine` with the test's environment plus `extraEnvironment`
// ("NAME=value" entries, replacing variables of the same name), waits for it
// to end (at most a minute) and returns its exit code and output.
ChildResult RunChild(const std::string& commandLine,
                     const std::vector<std::string>& extraEnvironment = {});
