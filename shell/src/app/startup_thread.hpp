// Runs a function on a thread of its own with a given stack size, and waits for it.
#pragma once

#include <cstddef>
#include <functional>

#include "app/result.hpp"

namespace tolvane {

inline constexpr std::size_t startup_stack_size = 8'388'608;  // 8 MiB

// Main thread. Fails (with the system's error) only when the thread cannot be created.
result<void> run_on_thread(std::size_t stack_size, const char* name, std::function<void()> fn);

}  // namespace tolvane
