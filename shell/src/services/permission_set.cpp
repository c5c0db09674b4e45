/*
 * Holds the compiled-in grants and answers the permission questions of the services. The set is
 * filled once from the include file, and the authority's constructor passes its folders to the
 * file scope, which can grow later. Operation checks look at the name first and then at the
 * calling page; path checks normalise before asking the scope. URL checks are plain text matching,
 * so letter case matters.
 */
#include "services/permission_set.hpp"

#include <algorithm>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view k_local_data_token = "$LOCALDATA";

fs::path resolve_pattern_folder(std::string_view pattern, const fs::path& local_data) {
    std::string text(pattern);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "/*") == 0) {
        text.resize(text.size() - 2);
    }
    if (text.rfind(k_local_data_token, 0) == 0) {
        return local_data / fs::path(text.substr(k_local_data_token.size())).relative_path();
    }
    return fs::path(text);
}

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

permission_set permission_set::compiled(const fs::path& local_data_folder) {
    permission_set set;
// These macros must be defined before the include, since each entry there expands to a statement
// that fills the set; they are undefined afterwards to keep them out of the rest of the file.
#define TOLVANE_WINDOW_LABEL(label) set.m_window_labels.emplace_back(label);
#define TOLVANE_FS_ALLOW(pattern) set.m_child_folders.push_back(resolve_pattern_folder(pattern, local_data_folder));
#define TOLVANE_OPEN_URL_PREFIX(prefix) set.m_open_url_prefixes.emplace_back(prefix);
// The two names are stringised and joined at compile time, so the arguments dialog and open give
// "dialog|open", the form that knows looks up.
#define TOLVANE_GRANT(service, operation) set.m_operations.emplace(#service "|" #operation);
#include "../../capabilities/permissions.inc"
#undef TOLVANE_GRANT
#undef TOLVANE_OPEN_URL_PREFIX
#undef TOLVANE_FS_ALLOW
#undef TOLVANE_WINDOW_LABEL
    return set;
}

bool permission_set::knows(std::string_view operation) const {
    return m_operations.find(operation) != m_operations.end();
}

std::string not_found_message(std::string_view operation) {
    return "operation " + std::string(operation) + " not found";
}

std::string not_allowed_message(std::string_view operation) {
    return "operation " + std::string(operation) + " not allowed on this page";
}

permission_authority::permission_authority(permission_set set) : m_set(std::move(set)) {
    for (const auto& folder : m_set.child_folders()) {
        m_files.allow_children_of(folder);
    }
}

result<void> permission_authority::check(std::string_view operation, const call_origin& origin) const {
    if (!m_set.knows(operation)) {
        return fail(not_found_message(operation));
    }
    const auto& labels = m_set.window_labels();
    const bool window_ok = std::find(labels.begin(), labels.end(), origin.window_label) != labels.end();
    // Both conditions must hold: a local page in an unlisted window is refused, and so is a page
    // of another kind in a listed one.
    if (origin.kind != page_kind::local || !window_ok) {
        return fail(not_allowed_message(operation));
    }
    return {};
}

result<fs::path> permission_authority::check_path(std::string_view path) const {
    auto normal = normalize_path(path);
    // A path that cannot be normalised and one outside the scope give the same message, quoting
    // the caller's text and not the resolved path.
    if (!normal || !m_files.permits(normal.value())) {
        return fail(forbidden_path_message(path));
    }
    return normal;
}

result<void> permission_authority::check_open_url(std::string_view url) const {
    if (matches_open_url_rule(url, m_set.open_url_prefixes())) {
        return {};
    }
    return fail("url does not match the allowed pattern ^(mailto:|tel:|http://|https://)\\w.+ : " + std::string(url));
}

result<void> permission_authority::check_http_url(std::string_view url) const {
    // Only servers on this machine (local model servers): everything else the page reaches itself.
    if (is_loopback_http_url(url)) {
        return {};
    }
    return fail("url not allowed on the configured scope: " + std::string(url));
}

bool is_loopback_http_url(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    if (!url.starts_with(scheme)) {
        return false;
    }
    const std::string_view rest = url.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) {
        return false;
    }
    std::string_view host = authority;
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        // Only a port may follow the bracket; "[::1]x" is refused.
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) {
            return false;
        }
        return host.substr(0, close + 1) == "[::1]";
    }
    host = host.substr(0, host.find(':'));
    if (host == "localhost") {
        return true;
    }
    // 127.0.0.0/8 in dotted form
    if (!host.starts_with("127.")) {
        return false;
    }
    int parts = 0;
    std::size_t i = 0;
    while (i <= host.size()) {
        const auto dot = std::min(host.find('.', i), host.size());
        const std::string_view part = host.substr(i, dot - i);
        // The length and digit tests come before std::stoi, which therefore sees one to three
        // digits and cannot throw.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

result<void> permission_authority::check_program(std::string_view program) const {
    // Program execution has no program list: every program is refused.
    return fail("program not allowed on the configured shell scope: " + std::string(program));
}

bool matches_open_url_rule(std::string_view url, const std::vector<std::string>& prefixes) {
    for (const auto& prefix : prefixes) {
        // The 2 stands for the word character and one more: after "tel:", "tel:5" is too short and
        // "tel:55" passes.
        if (url.size() < prefix.size() + 2 || url.substr(0, prefix.size()) != prefix) {
            continue;
        }
        if (is_word_char(url[prefix.size()])) {
            return true;
        }
    }
    return false;
}

}  // namespace tolvane
