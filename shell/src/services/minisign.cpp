/*
 * Parses minisign public keys and signatures, and checks Ed25519 signatures over a message and
 * over the trusted comment. Both parsers split the text into lines, decode the Base64 ones and
 * copy fixed byte ranges: two letters for the algorithm, eight bytes of key id, then the key or
 * signature. A minisign_verifier takes the message through update() and gives its verdict in
 * finish(), which also runs verify_trusted_comment(). verify_minisign() does all of this for a
 * message already in memory.
 */
#include "minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace tolvane {

namespace {

constexpr std::string_view k_untrusted = "untrusted comment:";
// The trailing space is part of the prefix. What follows it is signed byte for byte, so a space
// too many or too few would break the global signature.
constexpr std::string_view k_trusted = "trusted comment: ";

void ensure_sodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) {
            std::abort();  // no safe way to go on without a working RNG/crypto
        }
    });
}

// The views point into `text`, which must outlive them. Empty lines are dropped at the end only;
// inner ones count: "a\r\n\nb\n\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

result<std::vector<std::uint8_t>> decode_bytes(std::string_view text) {
    // Four characters make three bytes, and the extra 3 covers an incomplete last group: 56
    // characters reserve 45 bytes for the 42 they hold.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // With no characters to ignore and no end pointer, the whole text has to be Base64; a stray
    // space or line break makes it fail.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return fail("invalid Base64");
    }
    out.resize(length);
    return out;
}

}  // namespace

result<std::string> decode_base64(std::string_view text) {
    ensure_sodium();
    auto bytes = decode_bytes(text);
    if (!bytes) {
        return fail(bytes.message());
    }
    return std::string(bytes.value().begin(), bytes.value().end());
}

result<minisign_public_key> minisign_public_key::parse(std::string_view text) {
    ensure_sodium();
    auto lines = lines_of(text);
    if (!lines.empty() && lines.front().substr(0, k_untrusted.size()) == k_untrusted) {
        lines.erase(lines.begin());
    }
    if (lines.size() != 1) {
        return fail("the public key is not in the minisign format");
    }
    auto bytes = decode_bytes(lines.front());
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key; the copies below rely
    // on this size.
    if (!bytes || bytes.value().size() != 42) {
        return fail("the public key is not in the minisign format");
    }
    const auto& b = bytes.value();
    if (b[0] != 'E' || b[1] != 'd') {
        return fail("the public key is not an Ed25519 minisign key");
    }
    minisign_public_key key;
    std::memcpy(key.key_id.data(), b.data() + 2, 8);
    std::memcpy(key.key.data(), b.data() + 10, 32);
    return key;
}

result<minisign_public_key> minisign_public_key::parse_base64(std::string_view base64_text) {
    auto text = decode_base64(base64_text);
    if (!text) {
        return fail("the public key is not valid Base64");
    }
    return parse(text.value());
}

result<minisign_signature> minisign_signature::parse(std::string_view text) {
    ensure_sodium();
    // Declared outside the branch because `text` and the lines cut from it may point into it until
    // the function returns.
    std::string decoded;
    if (text.substr(0, k_untrusted.size()) != k_untrusted) {
        auto plain = decode_base64(text);
        if (!plain) {
            return fail("the signature is neither minisign text nor Base64 of it");
        }
        decoded = std::move(plain.value());
        text = decoded;
    }
    const auto lines = lines_of(text);
    if (lines.size() != 4 || lines[0].substr(0, k_untrusted.size()) != k_untrusted ||
        lines[2].substr(0, k_trusted.size()) != k_trusted) {
        return fail("the signature is not in the minisign format");
    }
    auto sig = decode_bytes(lines[1]);
    auto global = decode_bytes(lines[3]);
    // The first block is 2 + 8 + 64 = 74 bytes. The global signature is a bare 64, with no
    // algorithm or key id in front.
    if (!sig || sig.value().size() != 74 || !global || global.value().size() != 64) {
        return fail("the signature is not in the minisign format");
    }
    const auto& b = sig.value();
    minisign_signature out;
    // Only the case of the second letter tells the two forms apart, and it decides what the
    // verifier feeds to Ed25519.
    if (b[0] == 'E' && b[1] == 'd') {
        out.prehashed = false;
    } else if (b[0] == 'E' && b[1] == 'D') {
        out.prehashed = true;
    } else {
        return fail("the signature uses an unknown algorithm");
    }
    std::memcpy(out.key_id.data(), b.data() + 2, 8);
    std::memcpy(out.signature.data(), b.data() + 10, 64);
    out.trusted_comment = std::string(lines[2].substr(k_trusted.size()));
    std::memcpy(out.global_signature.data(), global.value().data(), 64);
    return out;
}

// One of the two members is in use for a given signature, chosen by `prehashed`.
struct minisign_verifier::state {
    crypto_generichash_state hash;
    std::vector<std::uint8_t> message;  // legacy signatures sign the message itself
};

minisign_verifier::minisign_verifier(const minisign_public_key& key, const minisign_signature& signature)
    : m_key(key), m_signature(signature), m_state(std::make_unique<state>()) {
    ensure_sodium();
    if (m_signature.prehashed) {
        // No key and the longest digest; finish() has to ask for the same length.
        crypto_generichash_init(&m_state->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
    }
}

minisign_verifier::~minisign_verifier() = default;

// May be called any number of times, with pieces of any size, before finish(). The prehashed form
// needs a fixed amount of memory, while the legacy form keeps the whole message.
void minisign_verifier::update(std::span<const std::uint8_t> bytes) {
    if (m_signature.prehashed) {
        crypto_generichash_update(&m_state->hash, bytes.data(), bytes.size());
    } else {
        m_state->message.insert(m_state->message.end(), bytes.begin(), bytes.end());
    }
}

result<void> verify_trusted_comment(const minisign_public_key& key, const minisign_signature& signature) {
    ensure_sodium();
    if (signature.key_id != key.key_id) {
        return fail("the signature was made with another key than the configured public key");
    }
    // The signed bytes are the 64 of the package signature followed by the comment, so a
    // 10-character comment gives 74. This ties the comment to that one signature; it cannot be
    // moved to another.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
        0) {
        return fail("the signature's trusted comment does not verify");
    }
    return {};
}

// Call it once, after the last update(): finalising ends the hash state. It succeeds only when
// both the message and the trusted comment verify.
result<void> minisign_verifier::finish() {
    // Checked first so that a wrong key is reported as such and not as a damaged package.
    if (m_signature.key_id != m_key.key_id) {
        return fail("the signature was made with another key than the configured public key");
    }
    int rc = 0;
    if (m_signature.prehashed) {
        std::uint8_t digest[crypto_generichash_BYTES_MAX];
        crypto_generichash_final(&m_state->hash, digest, sizeof digest);
        rc = crypto_sign_verify_detached(m_signature.signature.data(), digest, sizeof digest, m_key.key.data());
    } else {
        rc = crypto_sign_verify_detached(m_signature.signature.data(), m_state->message.data(), m_state->message.size(),
                                         m_key.key.data());
    }
    if (rc != 0) {
        return fail("the signature does not match the package");
    }

    return verify_trusted_comment(m_key, m_signature);
}

result<void> verify_minisign(const minisign_public_key& key, const minisign_signature& signature,
                             std::span<const std::uint8_t> message) {
    minisign_verifier verifier(key, signature);
    verifier.update(message);
    return verifier.finish();
}

}  // namespace tolvane
