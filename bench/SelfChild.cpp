/*
 * Runs this same program again as a child process, waits for it, and takes its exit code as
 * success or failure. For a median it repeats that, reading two numbers from the result file after
 * each child, and gives up at the first run that fails.
 */
#include "bench/SelfChild.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

bool RunSelf(const std::string& arguments)
{
    char self[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = "\"" + std::string(self) + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    // Starts as a failure, so an exit code that cannot be fetched does not pass for success.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

bool MedianOfChildren(const std::string& arguments, const std::string& resultFile, int repeats, double medians[2])
{
    std::vector<double> firsts;
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        // Removes the previous child's figures, so a child that writes nothing cannot be credited
        // with them.
        DeleteFileA(resultFile.c_str());
        if (!RunSelf(arguments)) {
            return false;
        }
        FILE* file = std::fopen(resultFile.c_str(), "r");
        if (file == nullptr) {
            return false;
        }
        double first = 0;
        double second = 0;
        const bool read = std::fscanf(file, "%lf %lf", &first, &second) == 2;
        std::fclose(file);
        if (!read) {
            return false;
        }
        firsts.push_back(first);
        seconds.push_back(second);
    }
    // Each column is sorted by itself, so the two medians may come from different runs. Five
    // repeats give index 2, the middle one; an even number gives the upper of the middle two.
    // `repeats` must be at least 1.
    std::sort(firsts.begin(), firsts.end());
    std::sort(seconds.begin(), seconds.end());
    medians[0] = firsts[firsts.size() / 2];
    medians[1] = seconds[seconds.size() / 2];
    return true;
}
