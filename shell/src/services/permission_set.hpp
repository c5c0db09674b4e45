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

#include "bridge/permission_checker.hpp"
#include "services/path_scope.hpp"
#include "services/result.hpp"

namespace tolvane {

using bridge::call_origin;
using bridge::page_kind;

// Operations are named "<service>|<operation>", for example "dialog|open".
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

class permission_authority final : public bridge::permission_checker {
public:
    explicit permission_authority(permission_set set);

    // Deny by default: unknown operations are "not found", known ones from a page without a
    // matching grant are "not allowed".
    [[nodiscard]] result<void> check(std::string_view operation, const call_origin& origin) const override;

    // Gives the normalised path to use when the path is permitted.
    result<std::filesystem::path> check_path(std::string_view path) const;
    result<void> check_open_url(std::string_view url) const;
    result<void> check_http_url(std::string_view url) const;
    result<void> check_program(std::string_view program) const;

    // The file scope grows at run time (dialogs, path persistence); it guards itself.
    file_scope& files() const { return m_files; }
    const permission_set& set() const { return m_set; }

private:
    permission_set m_set;
    mutable file_scope m_files;
};

// http:// on localhost, 127.0.0.0/8 or [::1]: the addresses the HTTP client may reach.
bool is_loopback_http_url(std::string_view url);

// The URL rule of shell-open: one of the prefixes, then a word character, then at least one
// further character of any kind.
bool matches_open_url_rule(std::string_view url, const std::vector<std::string>& prefixes);

}  // namespace tolvane
