/*
 * Converts paths between raw bytes and the text exchanged with the page. Outgoing bytes are first
 * checked as UTF-8 and escaped only when that check fails; incoming text is decoded only when it
 * carries the prefix. The two directions must agree on the prefix and the escapes, or a path would
 * not survive the round trip.
 */
#include "services/path_text.hpp"

#include "services/call_args.hpp"

namespace tolvane {

namespace {

constexpr std::string_view k_file_prefix = "file://";

// '%' must stay out of this set: a literal one is written as "%25", so decoding cannot mistake it
// for an escape.
bool stays_plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // 0xc0 and 0xc1 could only begin overlong forms, so two-byte sequences need no minimum
        // check further down.
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the last byte needed: a three-byte lead at 0 in a two-byte
        // text gives 2 >= 2 and fails.
        if (i + extra >= bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            // Each byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
            code = (code << 6) | (next & 0x3f);
        }
        // overlong forms, surrogates and code points past U+10FFFF
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10ffff ||
            (code >= 0xd800 && code <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string path_for_page(std::string_view bytes) {
    if (is_valid_utf8(bytes)) {
        return std::string(bytes);
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out(k_file_prefix);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (stays_plain(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

result<std::string> path_from_page(std::string_view text) {
    if (!text.starts_with(k_file_prefix)) {
        return std::string(text);
    }
    auto bytes = percent_decode(text.substr(k_file_prefix.size()));
    if (!bytes || !bytes.value().starts_with('/')) {
        return fail("forbidden path: " + std::string(text));
    }
    return bytes;
}

}  // namespace tolvane
