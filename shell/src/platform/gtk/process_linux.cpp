// The process on Linux: /proc for the executable and its arguments, posix_spawn to start anew.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/process.hpp"

extern char** environ;

namespace tolvane::platform {

namespace fs = std::filesystem;

namespace {

struct start_state {
    fs::path executable;
    std::vector<std::string> arguments;
};

const start_state& state() {
    static const start_state s = [] {
        start_state out;
        std::error_code ec;
        out.executable = fs::read_symlink("/proc/self/exe", ec);
        std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>()};
        std::size_t start = 0;
        while (start < all.size()) {
            const std::size_t end = all.find('\0', start);
            out.arguments.push_back(all.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return out;
    }();
    return s;
}

// Read at load time, before an update can replace the file.
[[maybe_unused]] const start_state& g_read_early = state();

}  // namespace

const fs::path& executable_path() {
    return state().executable;
}
const std::vector<std::string>& start_arguments() {
    return state().arguments;
}

result<void> spawn_detached(const fs::path& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::vector<std::string> copy = arguments.empty() ? std::vector<std::string>{program.string()} : arguments;
    for (auto& argument : copy) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own, so the new process does not end with this one.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // Only the standard streams go along: a socket or file of this process kept open by the new
    // one would keep this process's helpers (the web processes) alive.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        return fail("cannot start " + program.string() + ": " + std::strerror(rc));
    }
    return {};
}

namespace {
std::function<void()>& before_restart() {
    static std::function<void()> step;
    return step;
}
}  // namespace

void set_before_restart(std::function<void()> step) {
    before_restart() = std::move(step);
}

void run_before_restart() {
    if (before_restart()) {
        before_restart()();
    }
}

void end_process(int code) {
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace tolvane::platform
