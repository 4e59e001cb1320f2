#pragma once

// Helpers shared by the media benchmarks: fixture files made with our own libraries, and running
// a reference command with its time and peak memory.

#include "platform/media/RgbaImage.h"
#include "platform/media/Vips.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

extern char** environ;

namespace quorrel::bench {

inline std::filesystem::path scratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorrel-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

inline bool save(const RgbaImage& image, const std::filesystem::path& file, const char* options) {
    Vips::Image wrapped = Vips::wrap(image);
    Vips::Image rgb;
    if (!wrapped || vips_extract_band(wrapped.get(), rgb.out(), 0, "n", 3, nullptr) != 0)
        return false;
    const std::string target = file.string() + options;
    return vips_image_write_to_file(rgb.get(), target.c_str(), nullptr) == 0;
}

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// Runs the command (argv[0] looked up in PATH) with output discarded; `extraEnv` entries
// ("NAME=value") are added to the environment.
inline Run runCommand(const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        run.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakKiB = usage.ru_maxrss;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Peak resident memory of one run of the command, as GNU time reports it (its %M). Measured
// through /usr/bin/time because a child spawned straight from this large process would inherit
// this process's high-water mark in its own rusage. 0 when GNU time is not installed.
inline long peakKiB(const std::vector<std::string>& args,
                    const std::vector<std::string>& extraEnv = {}) {
    char path[] = "/tmp/quorrel-bench-peak-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    ::close(fd);
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", path};
    timed.insert(timed.end(), args.begin(), args.end());
    runCommand(timed, extraEnv);
    long kib = 0;
    if (std::FILE* in = std::fopen(path, "r")) {
        if (std::fscanf(in, "%ld", &kib) != 1)
            kib = 0;
        std::fclose(in);
    }
    ::unlink(path);
    return kib;
}

// The same for this benchmark run again as `exe --peak ARG`, which does the measured work once
// and exits (see peakRun); ARG "-" does no work and measures the process's own baseline.
inline long selfPeakKiB(const std::string& arg) {
    char exe[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return 0;
    return peakKiB({std::string(exe, static_cast<std::size_t>(length)), "--peak", arg});
}

// The other half of selfPeakKiB, called at the top of main: when this process is such a run,
// does `work(ARG)` once (nothing for "-") and returns true, and main returns at once.
template <class Work> bool peakRun(int argc, char** argv, Work work) {
    if (argc != 3 || std::string(argv[1]) != "--peak")
        return false;
    if (std::string(argv[2]) != "-")
        work(std::string(argv[2]));
    return true;
}

} // namespace quorrel::bench
