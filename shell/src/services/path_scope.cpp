/*
 * Turns path text into one comparable form and decides which files may be touched. A path counts
 * as permitted when it is an allowed file or sits directly in an allowed folder, and an exclusion
 * overrides both. Grants pass through grant_file, which adds the path, hands listeners a snapshot
 * and removes the path again if one of them fails. Sets are keyed by exact path text, so callers
 * must pass normalised paths.
 */
#include "path_scope.hpp"

#include <system_error>

namespace tolvane {

namespace fs = std::filesystem;

result<fs::path> normalize_path(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return fail(forbidden_path_message(text));
    }
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(std::string(text)), ec);
    if (ec) {
        return fail(forbidden_path_message(text));
    }
    // Resolves links in the part that exists; the rest is normalised lexically, so a ".."
    // there is taken against the resolved parent and not against a link's own folder.
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) {
        return fail(forbidden_path_message(text));
    }
    resolved = resolved.lexically_normal();
    // "/data/docs/" has no filename part and becomes "/data/docs", the form that permits compares;
    // a bare root also has none but must stay as it is.
    if (!resolved.has_filename() && resolved != resolved.root_path()) {
        resolved = resolved.parent_path();  // drop a trailing separator
    }
    return resolved;
}

std::string forbidden_path_message(std::string_view path) {
    return "forbidden path: " + std::string(path);
}

void file_scope::allow_children_of(const fs::path& folder) {
    auto normal = normalize_path(folder.string());
    std::lock_guard lock(m_mutex);
    m_child_folders.push_back(normal ? normal.value() : folder.lexically_normal());
}

bool file_scope::add_allowed_file(const fs::path& path) {
    {
        std::lock_guard lock(m_mutex);
        if (m_allowed_files.count(path.string()) != 0) {
            return false;
        }
    }
    return grant_file(path).ok();
}

result<void> file_scope::grant_file(const fs::path& path) {
    // Held through the callbacks, so a listener must not grant a file itself. m_mutex is released
    // before they run, which lets them call snapshot or permits.
    std::lock_guard notify_lock(m_notify_mutex);
    scope_snapshot after;
    std::vector<listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        // A path already present counts as success and notifies nobody.
        if (!m_allowed_files.insert(path.string()).second) {
            return {};
        }
        after.allowed_files.assign(m_allowed_files.begin(), m_allowed_files.end());
        after.excluded_files.assign(m_excluded_files.begin(), m_excluded_files.end());
        listeners = m_listeners;
    }
    for (const auto& callback : listeners) {
        if (auto recorded = callback(after); !recorded) {
            std::lock_guard lock(m_mutex);
            m_allowed_files.erase(path.string());
            return recorded;
        }
    }
    return {};
}

void file_scope::add_excluded_file(const fs::path& path) {
    std::lock_guard lock(m_mutex);
    m_excluded_files.insert(path.string());
}

bool file_scope::permits(const fs::path& path) const {
    const std::string text = path.string();
    std::lock_guard lock(m_mutex);
    if (m_excluded_files.count(text) != 0) {
        return false;
    }
    if (m_allowed_files.count(text) != 0) {
        return true;
    }
    // The parent of a root is the root itself, so a granted root folder would otherwise match
    // itself.
    if (!path.has_filename()) {
        return false;
    }
    const fs::path parent = path.parent_path();
    for (const auto& folder : m_child_folders) {
        // With "/data" granted, "/data/a.txt" matches, while "/data/sub/a.txt" has the parent
        // "/data/sub" and does not.
        if (parent == folder) {
            return true;
        }
    }
    return false;
}

scope_snapshot file_scope::snapshot() const {
    std::lock_guard lock(m_mutex);
    return {{m_allowed_files.begin(), m_allowed_files.end()}, {m_excluded_files.begin(), m_excluded_files.end()}};
}

void file_scope::on_allowed_file_added(listener callback) {
    std::lock_guard lock(m_mutex);
    m_listeners.push_back(std::move(callback));
}

}  // namespace tolvane
