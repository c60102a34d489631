/*
 * Runs a command line as a child process whose output and error streams go to two files in a
 * temporary directory, and reads those files once the child has ended. Files are used instead of
 * pipes, so a child that prints a lot can't block on a full pipe while the parent only waits. The
 * child's environment is a copy of this process's own, with the extra entries put in place of
 * those of the same name.
 */
#include "tests/support/ChildProcess.h"

#include <windows.h>

#include <cstring>

#include "tests/support/TestFiles.h"

namespace {

std::string VariableName(const std::string& entry)
{
    // Entries such as "=C:=C:\x" name hidden per-drive variables.
    const size_t equals = entry.find('=', 1);
    std::string name = entry.substr(0, equals);
    // Windows ignores case in variable names, so "Path" and "PATH" must compare equal.
    CharUpperBuffA(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

std::string BuildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    char* block = GetEnvironmentStringsA();
    // The block is a run of zero-terminated texts that an empty one ends.
    for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) {
        entries.emplace_back(p);
    }
    FreeEnvironmentStringsA(block);
    for (const std::string& add : extra) {
        const std::string name = VariableName(add);
        for (auto it = entries.begin(); it != entries.end();) {
            it = VariableName(*it) == name ? entries.erase(it) : it + 1;
        }
        entries.push_back(add);
    }
    std::string result;
    for (const std::string& entry : entries) {
        result += entry;
        result += '\0';
    }
    // The extra zero ends the block: "A=1" and "B=2" become A=1\0B=2\0\0.
    result += '\0';
    return result;
}

HANDLE CreateInheritableFile(const std::string& path)
{
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ChildResult RunChild(const std::string& commandLine, const std::vector<std::string>& extraEnvironment)
{
    ChildResult result;
    TempDir scratch("child");
    const std::string outPath = scratch / "out.txt";
    const std::string errPath = scratch / "err.txt";
    HANDLE out = CreateInheritableFile(outPath);
    HANDLE err = CreateInheritableFile(errPath);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    std::string environment = BuildEnvironment(extraEnvironment);
    std::string command = commandLine;
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, &environment[0], nullptr,
                       &startup, &process)) {
        result.started = true;
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            // A child that runs out of time still counts as started and reports 255. The second
            // wait lets it finish ending before its code and files are read.
            TerminateProcess(process.hProcess, 255);
            WaitForSingleObject(process.hProcess, 5000);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.exitCode = code;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // Must be closed before `scratch` goes away: the handles don't share delete access, so the
    // files could not be removed while open.
    if (out != INVALID_HANDLE_VALUE) {
        CloseHandle(out);
    }
    if (err != INVALID_HANDLE_VALUE) {
        CloseHandle(err);
    }
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    return result;
}
