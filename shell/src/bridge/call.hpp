// One call of the page through shellBridge.invokeShell, and what goes back.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tolvane::bridge {

enum class page_kind {
    local,   // served from the shell's own asset table
    remote,  // any other origin
};

struct call_origin {
    std::string window_label;
    std::string webview_label;
    page_kind kind = page_kind::remote;
};

struct call {
    std::string operation;
    nlohmann::json args = nlohmann::json::object();  // JSON calls
    bool raw = false;                                  // raw-byte calls carry body and headers instead
    std::vector<std::uint8_t> body;
    std::map<std::string, std::string> headers;  // lower-case names
    call_origin origin;
};

using bytes = std::vector<std::uint8_t>;
// An answer is JSON, or raw bytes (file reads).
using answer = std::variant<nlohmann::json, bytes>;

}  // namespace tolvane::bridge
