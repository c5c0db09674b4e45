#pragma once
// The one permission authority: the compiled-in grants, the file scopes and the URL, address
// and program scopes. Every call from a page passes check_call before it runs; services ask
// check_path / check_open_url / check_http_url / check_program instead of checking themselves.
// Thread-safe.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "path_scope.hpp"
#include "result.hpp"

namespace tolvane {

enum class page_kind {
    local,   // served from the shell's own asset table
    remote,  // any other origin: has no grants
};

struct caller {
    std::string window_label;
    std::string webview_label;
    page_kind kind = page_kind::remote;
};

// Operations are named "<service>.<operation>", for example "dialog.open".
class permission_set {
public:
    // The set written in capabilities/permissions.inc, with "$LOCALDATA" resolved.
    static permission_set compiled(const std::filesystem::path& local_data_folder);

    bool knows(std::string_view operation) const;
    const std::set<std::string, std::less<>>& operations() const { return m_operations; }
    const std::vector<std::string>& window_labels() const { return m_window_labels; }
    const std::vector<std::filesystem::path>& child_folders() const { return m_child_folders; }
    const std::vector<std::string>& open_url_prefixes() const { return m_open_url_prefixes; }

private:
    std::set<std::string, std::less<>> m_operations;
    std::vector<std::string> m_window_labels;
    std::vector<std::filesystem::path> m_child_folders;
    std::vector<std::string> m_open_url_prefixes;
};

std::string not_found_message(std::string_view operation);
std::string not_allowed_message(std::string_view operation);
std::string not_implemented_message(std::string_view operation);

class permission_checker {
public:
    explicit permission_checker(permission_set set);

    // Deny by default: unknown operations are "not found", known ones from a page without a
    // matching grant are "not allowed".
    result<void> check_call(const caller& from, std::string_view operation) const;

    // Gives the normalised path to use when the path is permitted.
    result<std::filesystem::path> check_path(std::string_view path) const;
    result<void> check_open_url(std::string_view url) const;
    result<void> check_http_url(std::string_view url) const;
    result<void> check_program(std::string_view program) const;

    file_scope& files() { return m_files; }
    const file_scope& files() const { return m_files; }
    const permission_set& set() const { return m_set; }

private:
    permission_set m_set;
    file_scope m_files;
};

// The URL rule of shell-open: one of the prefixes, then a word character, then at least one
// further character of any kind.
bool matches_open_url_rule(std::string_view url, const std::vector<std::string>& prefixes);

}  // namespace tolvane
