#pragma once
// File scopes of the file-system service: which paths the page may touch.
// Thread-safe: any thread may check or add paths.
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tolvane {

// Absolute, lexically normal, with every existing link resolved, so that ".." or a link
// cannot lead out of a grant. Fails on empty text or an embedded NUL.
result<std::filesystem::path> normalize_path(std::string_view text);

std::string forbidden_path_message(std::string_view path);

struct scope_snapshot {
    std::vector<std::string> allowed_files;
    std::vector<std::string> excluded_files;
};

class file_scope {
public:
    // Records the set after an addition; a failure undoes the addition.
    using listener = std::function<result<void>(const scope_snapshot&)>;

    // Files directly inside `folder` (never in its subfolders) are permitted.
    void allow_children_of(const std::filesystem::path& folder);
    // Each file matches only itself. Returns false when the path was already there or could not
    // be recorded.
    bool add_allowed_file(const std::filesystem::path& path);
    // The same, all or nothing: when a listener cannot record the new set, the file is taken out
    // again and the listener's error returned, so no grant lives in memory only.
    result<void> grant_file(const std::filesystem::path& path);
    void add_excluded_file(const std::filesystem::path& path);

    // `path` must already be normalised.
    bool permits(const std::filesystem::path& path) const;

    scope_snapshot snapshot() const;
    // Called after every addition of an allowed file, in the order of the additions.
    void on_allowed_file_added(listener callback);

private:
    mutable std::mutex m_mutex;
    std::mutex m_notify_mutex;  // keeps listener calls in the order of the additions
    std::vector<std::filesystem::path> m_child_folders;
    std::set<std::string> m_allowed_files;
    std::set<std::string> m_excluded_files;
    std::vector<listener> m_listeners;
};

}  // namespace tolvane
