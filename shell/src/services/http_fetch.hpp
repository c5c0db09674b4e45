#pragma once
// Plain HTTP(S) GET through libcurl, for the updater. Blocking; run on a worker thread.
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
    std::uint64_t max_bytes = 512ull * 1024 * 1024;
};

// The body as text; fails on a transport error or an HTTP status of 400 or more.
result<std::string> fetch_text(const std::string& url, const std::map<std::string, std::string>& headers,
                               const fetch_limits& limits = {});

// Streams the body to on_chunk; on_start gets the announced length, if any, before the first
// chunk. A false return from on_chunk stops the download with an error.
result<void> fetch_stream(const std::string& url, const std::function<void(std::optional<std::uint64_t>)>& on_start,
                          const std::function<bool(std::span<const std::uint8_t>)>& on_chunk,
                          const fetch_limits& limits = {});

}  // namespace tolvane
