#pragma once
// The update manifest served at the update endpoint, and semantic versions. Pure logic.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tolvane::update {

struct semantic_version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
    std::string build;                     // after "+"; plays no part in ordering

    static result<semantic_version> parse(std::string_view text);
    std::string to_string() const;
};

// Ordering of semantic versions 2.0: numbers, then a pre-release sorts before its release.
int compare(const semantic_version& a, const semantic_version& b);

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)", with real calendar days.
bool is_valid_rfc3339(std::string_view text);

// The platform key under "platforms" for this build, e.g. "linux-x86_64".
std::string running_platform_key();

struct update_offer {
    std::string version;
    std::string notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;
};

// The trusted comment our release step signs into every package's signature: "tolvane " and the
// package's version, nothing else. Binds the signature to that version.
inline constexpr std::string_view signed_version_prefix = "tolvane ";
result<semantic_version> version_in_trusted_comment(std::string_view trusted_comment);

// The version a signature names may be installed only when it is the one the manifest offers and
// newer than the running one: a well-signed older package is a rollback.
result<void> check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                                  const semantic_version& current);

// Update addresses use https; plain http only to a loopback host, and only when allowed (test builds).
result<void> check_update_address(std::string_view url, bool allow_loopback_http);

// Fails on a malformed manifest, a "pub_date" that is not a valid date, or no "url" or
// "signature" for the platform. Gives nullopt when the offered version is not newer.
result<std::optional<update_offer>> read_update_manifest(std::string_view json_text, const semantic_version& current,
                                                         std::string_view platform);

}  // namespace tolvane::update
