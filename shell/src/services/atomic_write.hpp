#pragma once
// Whole-file writes that never leave a half-written target: a temporary file in the same
// folder (".tolvane-XXXXXX.tmp", locked while the save runs), flushed, renamed over the target,
// then the folder flushed. A target without write permission is refused and kept. Runs on any thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "result.hpp"

namespace tolvane {

result<void> write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
result<void> write_file_atomically(const std::filesystem::path& target, const std::string& text);

// Removes the temporary files of saves that were killed (nobody holds their lock), and those that
// earlier versions left beside `target_name` (".<name>.XXXXXX"). Every successful write does this
// for its folder and file.
void remove_stale_temp_files(const std::filesystem::path& folder, const std::string& target_name = {});

result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace tolvane
