#pragma once
// Reading the arguments of a page's call: JSON fields and the headers of raw-byte calls.
#include <optional>
#include <string>

#include "bridge/call.hpp"
#include "services/result.hpp"

namespace tolvane {

// A string field of the JSON arguments, or an error naming it.
result<std::string> string_arg(const bridge::call& c, const char* name);
// An optional string field; nullopt when absent or null.
std::optional<std::string> optional_string_arg(const nlohmann::json& object, const char* name);

// Decodes %XX escapes (the page URI-encodes the path header). Fails on a broken escape.
result<std::string> percent_decode(std::string_view text);

// The file path of a call as bytes: the "path" header of a raw-byte call, else the "path"
// argument; a "file://" form (paths that are not UTF-8) is decoded.
result<std::string> path_of(const bridge::call& c);

}  // namespace tolvane
