// programrun.h: runs one of the programs for a test, in a folder of its own, and waits for it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testutil
{
// Runs argv (argv[0] looked up on the PATH when it has no slash) in `dir` with `env` added to the
// environment, its output in dir/stdout.txt and dir/stderr.txt (out of the test log while it
// passes). Returns its exit code; -1 when it did not end normally, and a failure when it was still
// running after `seconds` (it is then killed).
inline int runprogram(const std::filesystem::path& dir, std::vector<std::string> env,
                      const std::vector<std::string>& argv, int seconds)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (std::string& e : env) putenv(e.data());
        if (!std::freopen("stdout.txt", "w", stdout) || !std::freopen("stderr.txt", "w", stderr)) _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid < 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    for (;;)
    {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds))
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace testutil
