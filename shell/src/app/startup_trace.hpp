// Start-up phases for the start-up benchmark. A build with TOLVANE_STARTUP_TRACE writes each
// phase to standard error with the monotonic clock, so that the benchmark can line it up with the
// moment it started the process; other builds compile the calls away. Runs on any thread.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>

namespace tolvane {

/** The monotonic clock in nanoseconds in a tracing build; 0 in any other. */
inline long long startup_trace_now() {
#ifdef TOLVANE_STARTUP_TRACE
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec);
#else
    return 0;
#endif
}

inline void trace_startup_phase([[maybe_unused]] const char* phase) {
#ifdef TOLVANE_STARTUP_TRACE
    std::fprintf(stderr, "tolvane-phase %s %lld\n", phase, startup_trace_now());
#endif
}

/** One asset of the page: when it was asked for, decoded and handed to the web view. */
inline void trace_asset_served([[maybe_unused]] const char* path, [[maybe_unused]] long long requested,
                               [[maybe_unused]] long long decoded) {
#ifdef TOLVANE_STARTUP_TRACE
    std::fprintf(stderr, "tolvane-asset %s %lld %lld %lld\n", path, requested, decoded, startup_trace_now());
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
