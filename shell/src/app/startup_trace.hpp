// Start-up phases for the start-up benchmark. A build with TOLVANE_STARTUP_TRACE writes each
// phase to standard error with the monotonic clock, so that the benchmark can line it up with the
// moment it started the process; other builds compile the calls away. Runs on any thread.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>

namespace tolvane {

inline void trace_startup_phase([[maybe_unused]] const char* phase) {
#ifdef TOLVANE_STARTUP_TRACE
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "tolvane-phase %s %lld\n", phase,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
#endif
}

/** Traces the phase the first time this flag is passed. */
inline void trace_startup_phase_once([[maybe_unused]] std::atomic_flag& done, [[maybe_unused]] const char* phase) {
#ifdef TOLVANE_STARTUP_TRACE
    if (!done.test_and_set()) {
        trace_startup_phase(phase);
    }
#endif
}

}  // namespace tolvane
