#pragma once
// One HTTP exchange of the shell's HTTP client for the page: any method, headers and body, the
// answer's status and headers first, then its body piece by piece as it arrives. Blocking; run it
// on a worker thread. No redirects are followed and no status is an error: the page sees what
// the server answered.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "services/result.hpp"

namespace tolvane {

using header_list = std::vector<std::pair<std::string, std::string>>;

struct http_request {
    std::string url;
    std::string method = "GET";
    header_list headers;
    std::string body;
};

struct http_head {
    long status = 0;
    std::string status_text;
    header_list headers;
};

// on_head runs once, before the first piece; cancel, when set, stops the exchange with an error.
result<void> run_http_exchange(const http_request& request, const std::function<void(const http_head&)>& on_head,
                               const std::function<void(std::span<const std::uint8_t>)>& on_piece,
                               const std::atomic<bool>& cancel);

}  // namespace tolvane
