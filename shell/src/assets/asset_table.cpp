/*
 * Looks up the page's files in the generated table, decompresses them and names their content
 * type. A request enters through serve_asset, which normalises the raw path, fetches the body with
 * get_asset and picks the type from the same normalised path. A failure at any step gives an empty
 * optional. The table itself is only read, so lookups share no changing state.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace tolvane::assets {

const asset_entry* web_asset_table::find(std::string_view path) const noexcept {
    const asset_index& ix = *m_index;
    // Guards the two remainders below against division by zero.
    if (ix.entry_count == 0 || ix.bucket_count == 0 || ix.slot_count == 0) {
        return nullptr;
    }
    // Seed 0 picks the bucket, and the bucket's displacement is then the seed that picks the slot.
    // That is why a displacement of 0 is free to mark an empty bucket.
    const std::uint32_t d = ix.displacements[path_hash(0, path) % ix.bucket_count];
    if (d == 0) {
        return nullptr;
    }
    const std::int32_t slot = ix.slots[path_hash(d, path) % ix.slot_count];
    if (slot < 0) {
        return nullptr;
    }
    const asset_entry& e = ix.entries[slot];
    // A path outside the table can still land on a used slot, so only the comparison proves a
    // match.
    return e.path == path ? &e : nullptr;
}

std::optional<std::vector<std::uint8_t>> web_asset_table::get_asset(std::string_view path) const {
    const asset_entry* e = find(path);
    if (e == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(e->size);
    std::size_t decoded = out.size();
    const auto status = BrotliDecoderDecompress(e->stored_size, m_index->blob + e->offset, &decoded, out.data());
    // decoded goes in as the buffer's capacity and comes back as the bytes written. A body shorter
    // than its recorded size is refused as well.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != e->size) {
        return std::nullopt;
    }
    return out;
}

std::vector<std::string> web_asset_table::script_hashes() const {
    std::vector<std::string> out;
    out.reserve(m_index->script_hash_count);
    for (std::size_t i = 0; i < m_index->script_hash_count; ++i) {
        out.emplace_back(m_index->script_hashes[i]);
    }
    return out;
}

std::vector<std::string_view> web_asset_table::paths() const {
    std::vector<std::string_view> out;
    out.reserve(m_index->entry_count);
    for (std::size_t i = 0; i < m_index->entry_count; ++i) {
        // These views point into the table's own text, while script_hashes returns copies.
        out.push_back(m_index->entries[i].path);
    }
    return out;
}

namespace {

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// Decodes percent escapes once and maps the bare root to the start page: "/a%20b/" becomes "/a b",
// and "/" becomes "/index.html". Malformed escapes give an empty optional.
std::optional<std::string> normalise_request_path(std::string_view raw_path) {
    // One trailing slash goes, before decoding, so a slash written as %2F at the end is kept.
    if (raw_path.ends_with('/')) {
        raw_path.remove_suffix(1);
    }
    std::string out;
    out.reserve(raw_path.size());
    for (std::size_t i = 0; i < raw_path.size(); ++i) {
        if (raw_path[i] != '%') {
            out += raw_path[i];
            continue;
        }
        // Both hex digits must lie inside the text: in "/a%2" the escape starts at 2, and 4 >= 4
        // refuses it.
        if (i + 2 >= raw_path.size()) {
            return std::nullopt;
        }
        const int hi = hex_value(raw_path[i + 1]);
        const int lo = hex_value(raw_path[i + 2]);
        // %00 is refused too, so an escape cannot put a null byte in the path.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
            return std::nullopt;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (out.empty()) {
        return std::string("/index.html");
    }
    return out;
}

std::string_view content_type_for(std::string_view path) noexcept {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".svg", "image/svg+xml"},
        {".mp4", "video/mp4"},
        {".woff", "application/font-woff"},
        {".woff2", "application/font-woff"},
        {".ttf", "application/font-sfnt"},
    }};
    // Only the last path segment is searched for a dot, so "/v1.2/logo" has no extension. The
    // comparison is case-sensitive, and ".PNG" gets the default type.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const auto ext = name.substr(dot);
        for (const auto& [e, type] : types) {
            if (e == ext) {
                return type;
            }
        }
    }
    return "application/octet-stream";
}

std::optional<served_asset> serve_asset(const web_asset_table& table, std::string_view raw_path) {
    auto path = normalise_request_path(raw_path);
    if (!path) {
        return std::nullopt;
    }
    auto body = table.get_asset(*path);
    if (!body) {
        return std::nullopt;
    }
    return served_asset{std::move(*body), std::string(content_type_for(*path))};
}

}  // namespace tolvane::assets
