#pragma once
// Plain HTTP(S) GET through libcurl, for the updater. Blocking; run on a worker thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "services/result.hpp"

namespace tolvane {

struct fetch_limits {
    long connect_timeout_seconds = 15;
    long stall_timeout_seconds = 60;  // fails when under 1 byte/s for this long
    long deadline_seconds = 30 * 60;  // the whole transfer; a server that drips bytes still ends
    std::uint64_t max_bytes = 512ull * 1024 * 1024;
    bool https_only = false;  // also for redirects
};

// The body as text; fails on a transport error or an HTTP status of 400 or more.
result<std::string> fetch_text(const std::string& url, const std::map<std::string, std::string>& headers,
                               const fetch_limits& limits = {});

// Streams the body to on_chunk; on_start gets the announced length, if any, before the first
// chunk. A false return from on_chunk stops the download with an error; so does `stop` becoming
// true (seen within about a second, even while no bytes arrive).
result<void> fetch_stream(const std::string& url, const std::function<void(std::optional<std::uint64_t>)>& on_start,
                          const std::function<bool(std::span<const std::uint8_t>)>& on_chunk,
                          const fetch_limits& limits = {}, const std::atomic<bool>* stop = nullptr);

inline constexpr const char* fetch_cancelled_message = "the download was cancelled";

}  // namespace tolvane
