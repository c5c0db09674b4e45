#pragma once
// Whole-file writes that never leave a half-written target: a temporary file in the same
// folder, flushed, renamed over the target, then the folder flushed. Runs on any thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "result.hpp"

namespace tolvane {

result<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
result<void> write_file_atomically(const std::filesystem::path& target, const std::string& text);

result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace tolvane
