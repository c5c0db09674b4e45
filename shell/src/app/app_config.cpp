/*
 * Turns the compiled-in raw configuration into a checked app_config, or into an error message.
 * load_app_config copies the raw values, has parse_semantic_version split the version into three
 * numbers, then refuses an empty identifier or an unusable window. The parser walks its text with
 * one position that take_number moves past each number.
 */
#include "app/app_config.hpp"

#include <charconv>

namespace tolvane {

namespace {

// On failure pos and out keep their values. The digit test also refuses a minus sign, which
// from_chars would accept.
bool take_number(const std::string& text, std::size_t& pos, int& out) {
    const char* begin = text.data() + pos;
    const char* end = text.data() + text.size();
    if (begin == end || *begin < '0' || *begin > '9') {
        return false;
    }
    // no leading zeros in a semantic version's numbers
    if (*begin == '0' && begin + 1 != end && begin[1] >= '0' && begin[1] <= '9') {
        return false;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    // A digit is certain here, so what can still fail is a number too large for an int.
    if (ec != std::errc{}) {
        return false;
    }
    pos += static_cast<std::size_t>(ptr - begin);
    return true;
}

}  // namespace

result<semantic_version> parse_semantic_version(const std::string& text) {
    semantic_version v;
    std::size_t pos = 0;
    const auto bad = [&] { return fail("not a semantic version: \"" + text + "\""); };
    if (!take_number(text, pos, v.major) || pos >= text.size() || text[pos++] != '.') {
        return bad();
    }
    if (!take_number(text, pos, v.minor) || pos >= text.size() || text[pos++] != '.') {
        return bad();
    }
    if (!take_number(text, pos, v.patch)) {
        return bad();
    }
    // "1.2.3" and "1.2.3-rc" pass, "1.2.3-" and "1.2.3x" do not. The suffix is neither examined
    // further nor kept.
    if (pos != text.size() && ((text[pos] != '-' && text[pos] != '+') || pos + 1 == text.size())) {
        return bad();
    }
    return v;
}

result<app_config> load_app_config(const raw_app_config& raw) {
    app_config config;
    // The raw product name, version and identifier must not be null, because a std::string cannot
    // be assigned from a null pointer.
    config.product_name = raw.product_name;
    config.version = raw.version;
    config.identifier = raw.identifier;
    config.window = raw.window;
    config.updater = raw.updater;
    config.google_sign_in = raw.google_sign_in;
    auto version = parse_semantic_version(config.version);
    if (!version) {
        return fail("the application version is invalid: " + version.message());
    }
    config.parsed_version = version.value();
    if (config.identifier.empty()) {
        return fail("the application identifier is empty");
    }
    if (config.window.label.empty() || config.window.width <= 0 || config.window.height <= 0) {
        return fail("the window configuration is invalid");
    }
    return config;
}

}  // namespace tolvane
