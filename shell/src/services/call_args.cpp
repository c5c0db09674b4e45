/*
 * Turns the loosely typed input of a page's call into plain strings, or into an error result that
 * a handler can pass on. path_of chooses the source by the raw flag: a raw call's header is
 * percent-decoded first, a JSON argument goes through string_arg as it stands, and both end in
 * path_from_page.
 */
#include "services/call_args.hpp"

#include "services/path_text.hpp"

namespace tolvane {

result<std::string> string_arg(const bridge::call& c, const char* name) {
    if (c.args.is_object()) {
        if (const auto field = c.args.find(name); field != c.args.end() && field->is_string()) {
            return field->get<std::string>();
        }
    }
    return fail(c.operation + ": missing the text argument \"" + name + "\"");
}

// A value of the wrong type is treated like an absent one, so a caller cannot tell the two apart.
std::optional<std::string> optional_string_arg(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto field = object.find(name);
    if (field == object.end() || !field->is_string()) {
        return std::nullopt;
    }
    return field->get<std::string>();
}

result<std::string> percent_decode(std::string_view text) {
    const auto hex = [](char c) -> int {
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
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the sign is at index 1 and 1 + 2 reaches
        // the size 3, so it fails.
        if (i + 2 >= text.size()) {
            return fail("broken escape in a path");
        }
        const int high = hex(text[i + 1]);
        const int low = hex(text[i + 2]);
        if (high < 0 || low < 0) {
            return fail("broken escape in a path");
        }
        out += static_cast<char>(high * 16 + low);
        // Decoded output is not scanned again: "%2541" gives "%41", not "A".
        i += 2;
    }
    return out;
}

result<std::string> path_of(const bridge::call& c) {
    if (c.raw) {
        const auto header = c.headers.find("path");
        if (header == c.headers.end()) {
            return fail(c.operation + ": missing the \"path\" header");
        }
        auto text = percent_decode(header->second);
        if (!text) {
            return text;
        }
        return path_from_page(text.value());
    }
    auto text = string_arg(c, "path");
    if (!text) {
        return text;
    }
    return path_from_page(text.value());
}

}  // namespace tolvane
