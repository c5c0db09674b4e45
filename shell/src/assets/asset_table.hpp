// The web assets compiled into the executable, and the rules for serving them. No GTK here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.hpp"

namespace tolvane::assets {

// The table generated from the web build (dist/spa).
extern const asset_index web_assets;

class web_asset_table {
public:
    explicit web_asset_table(const asset_index& index) noexcept : m_index(&index) {}

    // Exact, case-sensitive match in constant time; null when absent. Safe from any thread.
    [[nodiscard]] const asset_entry* find(std::string_view path) const noexcept;
    // Decompressed bytes; absent when the path is unknown or its stream does not decode.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> get_asset(std::string_view path) const;
    // "'sha256-<base64>'" for every script, in path order (duplicates kept).
    [[nodiscard]] std::vector<std::string> script_hashes() const;
    [[nodiscard]] std::vector<std::string_view> paths() const;
    [[nodiscard]] std::size_t size() const noexcept { return m_index->entry_count; }

private:
    const asset_index* m_index;
};

// The request path as the table keys it: one trailing "/" removed, percent-escapes decoded, empty
// meaning "/index.html". Absent for a malformed escape or an escaped NUL.
std::optional<std::string> normalise_request_path(std::string_view raw_path);

// By extension; "application/octet-stream" for anything the table has no rule for.
std::string_view content_type_for(std::string_view path) noexcept;

struct served_asset {
    std::vector<std::uint8_t> body;
    std::string content_type;
};

// What the page's scheme answers for a request path; absent means "not found".
std::optional<served_asset> serve_asset(const web_asset_table& table, std::string_view raw_path);

}  // namespace tolvane::assets
