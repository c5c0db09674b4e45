/*
 * Decides, without network or disk access, whether an update may be offered and installed.
 * Versions are parsed strictly into numbers, pre-release identifiers and build text, and compare()
 * orders them for both the manifest and the signed comment. read_update_manifest turns the
 * endpoint's JSON into an offer, nothing or an error; check_signed_version ties an offer to the
 * version named in a signature, and check_update_address judges a URL by its scheme and host. No
 * state is kept between calls, and bad input comes back as a failed result.
 */
#include "update_manifest.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace tolvane::update {

namespace {

// Empty text is not a number, so callers may read s[0] after a true result.
bool all_digits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Empty text fails, which makes a stray dot or a bare trailing "-" or "+" invalid: "a..b" splits
// into "a", "" and "b".
bool is_identifier(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Keeps empty parts and gives at least one part, even for empty text: "1..2" gives "1", "" and
// "2". The parts are views into s, so its text must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// A lone "0" is fine but "01" is not. For digits too large for 64 bits, such as
// 18446744073709551616, from_chars reports an error, so an overflow is refused rather than
// wrapped.
bool parse_number(std::string_view s, std::uint64_t& out) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) {
        return false;
    }
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

int compare_identifiers(const std::string& a, const std::string& b) {
    const bool a_num = all_digits(a);
    const bool b_num = all_digits(b);
    if (a_num && b_num) {
        // Without leading zeros, which parse refuses, the longer number is the larger one and
        // equal lengths compare as text. So "9" sorts before "10", and no identifier is too long,
        // as nothing is converted to an integer.
        if (a.size() != b.size()) {
            return a.size() < b.size() ? -1 : 1;
        }
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (a_num != b_num) {
        return a_num ? -1 : 1;  // numeric identifiers sort first
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

// Gives -1 when fewer than two characters remain or either is not a digit, so callers test form
// and range together.
int two_digits(std::string_view s, std::size_t at) {
    if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') {
        return -1;
    }
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

}  // namespace

// Cuts from the back: the build, then the pre-release, then exactly three numbers. "1.2.3-rc.1+b5"
// gives build "b5", identifiers "rc" and "1", and the numbers 1, 2 and 3.
result<semantic_version> semantic_version::parse(std::string_view text) {
    const auto bad = [&] { return fail("not a semantic version: \"" + std::string(text) + "\""); };
    semantic_version v;
    std::string_view rest = text;
    // The build goes first because it may contain a dash itself: in "1.0.0+a-b" that dash must not
    // start a pre-release.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        const std::string_view build = rest.substr(plus + 1);
        for (auto part : split(build, '.')) {
            if (!is_identifier(part)) {
                return bad();
            }
        }
        v.build = std::string(build);
        rest = rest.substr(0, plus);
    }
    // Only the first dash splits; later ones belong to an identifier, so "1.0.0-x-y" has the
    // single identifier "x-y".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto part : split(rest.substr(dash + 1), '.')) {
            // Leading zeros are refused in numeric identifiers only: "rc.01" fails, "rc.0a"
            // passes.
            if (!is_identifier(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) {
                return bad();
            }
            v.pre_release.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }
    const auto numbers = split(rest, '.');
    if (numbers.size() != 3 || !parse_number(numbers[0], v.major) || !parse_number(numbers[1], v.minor) ||
        !parse_number(numbers[2], v.patch)) {
        return bad();
    }
    return v;
}

// For parsed versions the text is equal exactly when every part matches, build included, because
// parse refuses leading zeros. check_signed_version relies on this.
std::string semantic_version::to_string() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    for (std::size_t i = 0; i < pre_release.size(); ++i) {
        s += (i == 0 ? "-" : ".") + pre_release[i];
    }
    if (!build.empty()) {
        s += "+" + build;
    }
    return s;
}

int compare(const semantic_version& a, const semantic_version& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // At least one side is a release here. Two releases are equal whatever their builds; otherwise
    // the release is newer, so 1.2.0-rc.1 sorts before 1.2.0.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        if (a.pre_release.empty() == b.pre_release.empty()) {
            return 0;
        }
        return a.pre_release.empty() ? 1 : -1;
    }
    const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (const int c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) {
            return c;
        }
    }
    // The shared identifiers all match, so the longer list is newer: 1.0.0-rc sorts before
    // 1.0.0-rc.1.
    if (a.pre_release.size() == b.pre_release.size()) {
        return 0;
    }
    return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

// Checks the fixed positions first, then the optional fraction, and accepts only when the zone
// ends the text exactly.
bool is_valid_rfc3339(std::string_view s) {
    // 2024-02-29T12:30:00Z is the shortest form: 20 characters.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || s[13] != ':' ||
        s[16] != ':') {
        return false;
    }
    const int century = two_digits(s, 0), year2 = two_digits(s, 2);
    const int month = two_digits(s, 5), day = two_digits(s, 8);
    const int hour = two_digits(s, 11), minute = two_digits(s, 14), second = two_digits(s, 17);
    // Second 60 is let through for leap seconds. The month must be bounded here, before it indexes
    // days_in_month.
    if (century < 0 || year2 < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60) {
        return false;
    }
    const int year = century * 100 + year2;
    // 1900 is not a leap year but 2000 is, so 1900-02-29 fails and 2000-02-29 passes.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > days_in_month[month - 1] + (month == 2 && leap ? 1 : 0)) {
        return false;
    }

    // Index 19 is the first character after the seconds. A dot needs at least one digit after it,
    // with no upper limit on how many.
    std::size_t at = 19;
    if (at < s.size() && s[at] == '.') {
        const std::size_t digits_start = ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            ++at;
        }
        if (at == digits_start) {
            return false;
        }
    }
    if (at >= s.size()) {
        return false;
    }
    if ((s[at] == 'Z' || s[at] == 'z') && at + 1 == s.size()) {
        return true;
    }
    // An offset such as "+02:00" is exactly six characters long; testing that first also keeps
    // s[at + 3] in range.
    if ((s[at] != '+' && s[at] != '-') || at + 6 != s.size() || s[at + 3] != ':') {
        return false;
    }
    const int off_hour = two_digits(s, at + 1), off_minute = two_digits(s, at + 4);
    return off_hour >= 0 && off_hour <= 23 && off_minute >= 0 && off_minute <= 59;
}

// Fixed when the program is built. It must match a key under "platforms" exactly, or
// read_update_manifest finds no entry.
std::string running_platform_key() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#else
    return "linux-unknown";
#endif
}

// Everything after the prefix must parse as one version, so "tolvane 1.2.0 beta" fails: no part of
// a version may hold a space.
result<semantic_version> version_in_trusted_comment(std::string_view trusted_comment) {
    if (trusted_comment.substr(0, signed_version_prefix.size()) != signed_version_prefix) {
        return fail("its signature names no version (trusted comment \"" + std::string(trusted_comment) + "\")");
    }
    auto version = semantic_version::parse(trusted_comment.substr(signed_version_prefix.size()));
    if (!version) {
        return fail("its signature names no version (trusted comment \"" + std::string(trusted_comment) + "\")");
    }
    return version;
}

result<void> check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                                  const semantic_version& current) {
    auto signed_version = version_in_trusted_comment(trusted_comment);
    if (!signed_version) {
        return fail(signed_version.message());
    }
    auto offered = semantic_version::parse(offered_version);
    if (!offered) {
        return fail("the offered version is " + offered.message());
    }
    // Compared as text because compare() ignores the build: 1.2.0+a and 1.2.0+b are equal in
    // order, yet one must not pass for the other.
    const std::string signed_text = signed_version.value().to_string();
    if (signed_text != offered.value().to_string()) {
        return fail("the package is signed as version " + signed_text + ", but the update offers version " +
                    offered.value().to_string());
    }
    // Equal counts as not newer, so a version that differs from the running one only in its build
    // is refused too.
    if (compare(signed_version.value(), current) <= 0) {
        return fail("version " + signed_text + " is not newer than the running version " + current.to_string());
    }
    return {};
}

result<void> check_update_address(std::string_view url, bool allow_loopback_http) {
    const auto refused = [&] {
        return fail("the update address must use https" +
                    std::string(allow_loopback_http ? " (or http to this machine)" : "") + ": " + std::string(url));
    };
    std::string lowered(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    for (char& c : lowered) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const bool https = lowered.rfind("https://", 0) == 0;
    const bool http = lowered.rfind("http://", 0) == 0;
    if (!https && !http) {
        return refused();
    }
    const std::string_view rest = url.substr(https ? 8 : 7);
    // Ends at the first slash, question mark or hash, or with the text; a port is still part of
    // it.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // credentials in the address could hide the real host from a reader
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return refused();
    }
    if (https) {
        return {};
    }
    std::string_view host = authority;
    // An IPv6 host keeps its brackets, since its colons do not mark a port: "[::1]:8080" becomes
    // "[::1]", and "localhost:8080" becomes "localhost".
    if (host.front() == '[') {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    // The whole host must match, so "localhost.example" is refused. Case counts here, so
    // "LOCALHOST" is refused too.
    if (allow_loopback_http && (host == "127.0.0.1" || host == "localhost" || host == "[::1]")) {
        return {};
    }
    return refused();
}

result<std::optional<update_offer>> read_update_manifest(std::string_view json_text, const semantic_version& current,
                                                         std::string_view platform) {
    // With exceptions turned off, broken JSON gives a discarded value instead of throwing.
    const auto manifest = nlohmann::json::parse(json_text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) {
        return fail("the update manifest is not a JSON object");
    }

    const auto version_field = manifest.find("version");
    if (version_field == manifest.end() || !version_field->is_string()) {
        return fail("the update manifest has no \"version\"");
    }
    auto offered = semantic_version::parse(version_field->get<std::string>());
    if (!offered) {
        return fail("the update manifest's \"version\" is " + offered.message());
    }

    update_offer offer;
    offer.version = offered.value().to_string();
    // Notes are optional: a value that is not a string is skipped and leaves them empty, whereas a
    // wrong "pub_date" fails the whole manifest.
    if (const auto notes = manifest.find("notes"); notes != manifest.end() && notes->is_string()) {
        offer.notes = notes->get<std::string>();
    }
    if (const auto date = manifest.find("pub_date"); date != manifest.end() && !date->is_null()) {
        if (!date->is_string() || !is_valid_rfc3339(date->get<std::string>())) {
            return fail("the update manifest's \"pub_date\" is not a valid date");
        }
        offer.pub_date = date->get<std::string>();
    }
    // Placed after the date check and before the platform lookup: a bad date is an error even for
    // an old version, while a manifest with nothing newer may lack this platform.
    if (compare(offered.value(), current) <= 0) {
        return std::optional<update_offer>();
    }

    // Without "platforms" the manifest itself must hold the url and signature. Once that key
    // exists, there is no falling back to the top level.
    const nlohmann::json* entry = &manifest;
    if (const auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object()) {
            return fail("the update manifest's \"platforms\" is not an object");
        }
        const auto mine = platforms->find(std::string(platform));
        if (mine == platforms->end() || !mine->is_object()) {
            return fail("the update manifest has no entry for the platform " + std::string(platform));
        }
        entry = &*mine;
    }
    // Must run before the reads below, because operator[] on a const JSON object requires the key
    // to exist.
    for (const char* key : {"url", "signature"}) {
        const auto field = entry->find(key);
        if (field == entry->end() || !field->is_string() || field->get<std::string>().empty()) {
            return fail("the update manifest has no \"" + std::string(key) + "\" for the platform " +
                        std::string(platform));
        }
    }
    offer.url = (*entry)["url"].get<std::string>();
    offer.signature = (*entry)["signature"].get<std::string>();
    return std::optional<update_offer>(std::move(offer));
}

}  // namespace tolvane::update
