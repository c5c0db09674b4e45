// The process's start-up: builder, services, the application context on its own thread, the loop.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "app/app_context.hpp"
#include "app/application.hpp"
#include "app/result.hpp"

namespace tolvane {

inline constexpr int fatal_exit_code = 101;

// The steps that tests replace to reach each failure.
struct startup_steps {
    std::function<result<void>(std::size_t stack_size, const char* name, std::function<void()> fn)> run_thread;
    std::function<result<app_context>()> build_context;
    std::function<result<void>(app_builder& builder, const app_context& ctx)> build_and_run;
};

startup_steps default_startup_steps();

// Main thread. Returns the process exit code: 0, or 101 after a fatal failure (reported on err).
int run_app_with(const startup_steps& steps, std::ostream& err);
int run_app();

}  // namespace tolvane
