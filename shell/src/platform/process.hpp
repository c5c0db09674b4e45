#pragma once
// The running process: where its executable is, starting it anew, ending it. Any thread.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/result.hpp"

namespace tolvane::platform {

// The executable as it was at start (read once, so a replaced file still has its old path).
const std::filesystem::path& executable_path();
// The arguments the process was started with, the program name first.
const std::vector<std::string>& start_arguments();

// Starts the program with these arguments, detached from this process; does not wait.
result<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// A step that must come before a restart starts the new copy (the running copy gives up its
// single-instance name, so that the new one is not sent back to it). Set once, at start.
void set_before_restart(std::function<void()> step);
void run_before_restart();

// Flushes the standard streams and ends the process at once with this code.
[[noreturn]] void end_process(int code);

}  // namespace tolvane::platform
