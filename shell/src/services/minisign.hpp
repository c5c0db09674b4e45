#pragma once
// Verification of minisign signatures (Ed25519 through libsodium), legacy ("Ed") and prehashed
// ("ED", BLAKE2b-512) forms, including the signature over the trusted comment. Thread-safe.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tolvane {

struct minisign_public_key {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};

    // The two-line public-key text ("untrusted comment: ..." then the Base64 key line), or
    // only the key line.
    static result<minisign_public_key> parse(std::string_view text);
    // The form the configuration holds: Base64 of the two-line text.
    static result<minisign_public_key> parse_base64(std::string_view base64_text);
};

struct minisign_signature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};

    // The four-line text of a .minisig file, or Base64 of that text.
    static result<minisign_signature> parse(std::string_view text);
};

result<std::string> decode_base64(std::string_view text);

// The key id and the signature over the trusted comment; needs no message, so a comment can be
// trusted before the package is fetched.
result<void> verify_trusted_comment(const minisign_public_key& key, const minisign_signature& signature);

// Incremental check, so a large package need not be held twice.
class minisign_verifier {
public:
    minisign_verifier(const minisign_public_key& key, const minisign_signature& signature);
    ~minisign_verifier();
    minisign_verifier(const minisign_verifier&) = delete;
    minisign_verifier& operator=(const minisign_verifier&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    result<void> finish();

private:
    struct state;
    minisign_public_key m_key;
    minisign_signature m_signature;
    std::unique_ptr<state> m_state;
};

result<void> verify_minisign(const minisign_public_key& key, const minisign_signature& signature,
                             std::span<const std::uint8_t> message);

}  // namespace tolvane
