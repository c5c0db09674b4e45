#pragma once
// File names are bytes; the page's texts are UTF-8. A path whose bytes are valid UTF-8 travels as
// it is. Any other path travels as a "file://" address whose bytes outside the plain ASCII set
// are %XX escapes: lossless, JSON-safe, and what the page sends back as the path. Dialog paths are
// absolute, so a real path never begins with "file://". Any thread.
#include <string>
#include <string_view>

#include "services/result.hpp"

namespace tolvane {

bool is_valid_utf8(std::string_view bytes);

// The text the page gets for a path given as bytes.
std::string path_for_page(std::string_view bytes);

// The bytes of a path the page sends: its text, or the bytes a "file://" address stands for.
result<std::string> path_from_page(std::string_view text);

}  // namespace tolvane
