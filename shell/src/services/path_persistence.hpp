#pragma once
// Keeps the paths permitted at run time (those picked in dialogs) across restarts.
// Must start after the file-system scope exists; restore runs once at start, on any thread.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "services/path_scope.hpp"
#include "services/result.hpp"

namespace tolvane {

class path_persistence {
public:
    // The state file lives directly in the local data folder, which the page may otherwise
    // reach, so it is excluded from the scope explicitly.
    static std::filesystem::path state_file_in(const std::filesystem::path& local_data_folder);

    path_persistence(file_scope& scope, std::filesystem::path state_file);

    // Excludes the state file, restores what it holds, then rewrites it on every addition; an
    // addition that cannot be written is undone. Another copy of the program on the same home
    // writes the same file, so each rewrite reads the file, merges it with this run's set and
    // writes the union, all under a lock. Paths that are not UTF-8 are kept in the page's
    // "file://" form. A missing state file is a first start; an unreadable one is an error.
    result<void> start();

    // Removes the partial copies that killed saves left beside these files (the permitted ones,
    // the recent projects among them); the copies of saves still running are locked and stay.
    // Any thread.
    static void remove_leftover_saves(const std::vector<std::string>& files);

    const std::filesystem::path& state_file() const { return m_state_file; }
    // The error of the last failed rewrite, empty when the last one succeeded.
    std::string last_write_error() const;

private:
    result<void> restore();
    result<void> write(const scope_snapshot& snapshot);
    result<void> merge_and_write(const scope_snapshot& snapshot);
    std::filesystem::path lock_file() const;

    file_scope& m_scope;
    std::filesystem::path m_state_file;
    mutable std::mutex m_mutex;
    std::string m_last_write_error;
};

}  // namespace tolvane
