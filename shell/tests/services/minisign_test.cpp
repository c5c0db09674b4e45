/*
 * Checks the parsing and verifying of minisign signatures against output of the minisign command,
 * which the fixture's tests need on the PATH. The fixture makes two key pairs and one package in a
 * temporary folder; sign() runs the tool on that package and returns the signature text, and
 * verify() parses such text and checks a message against the trusted key. The tests then alter the
 * package, the signing key, the comment or the key id, and compare the error message to see which
 * check refused. Malformed input is tested without the tool.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "services/minisign.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::temp_folder;
using testing::write_text;

std::string base64(const std::string& text) {
    // The encoded length counts a closing NUL, which the resize below drops: 3 bytes give 5 here
    // and 4 characters in the end.
    std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    // Iterators do not convert to bytes, so the braces choose the range constructor and copy the
    // text byte by byte.
    return {text.begin(), text.end()};
}

// Keys and signatures come from Debian's minisign, made fresh for each test.
class Minisign : public ::testing::Test {
protected:
    void SetUp() override {
        // sodium_init gives 0 the first time and 1 when it was done before, as in every later test
        // of the process; only a negative value is a failure.
        ASSERT_EQ(sodium_init() >= 0, true);
        make_key("trusted");
        make_key("other");
        write_text(m_folder / "package.bin", m_package);
    }

    void make_key(const std::string& name) {
        // -W makes a key without a password, so the tool does not stop to ask for one, and -f lets
        // it overwrite.
        const std::string command = "minisign -G -W -f -p '" + (m_folder / (name + ".pub")).string() + "' -s '" +
                                    (m_folder / (name + ".key")).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Signs the package file on disk, not a text passed in. The comment goes into single quotes on
    // a shell command line, so it must not contain one itself.
    std::string sign(const std::string& key, bool legacy, const std::string& trusted = "timestamp:1 file:package.bin") {
        const fs::path sig = m_folder / ("package." + key + (legacy ? ".legacy" : "") + ".minisig");
        const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                                    (m_folder / (key + ".key")).string() + "' -m '" +
                                    (m_folder / "package.bin").string() + "' -x '" + sig.string() + "' -t '" + trusted +
                                    "' >/dev/null 2>&1";
        // A fatal assertion needs a function returning void, so this one only records the failure.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read_text(sig);
    }

    minisign_public_key trusted_key() {
        // The configuration carries the key as Base64 of the two-line public-key file.
        auto key = minisign_public_key::parse_base64(base64(read_text(m_folder / "trusted.pub")));
        EXPECT_TRUE(key.ok()) << key.message();
        return key.value();
    }

    result<void> verify(const std::string& signature_text, const std::string& message) {
        auto signature = minisign_signature::parse(signature_text);
        // A signature that does not parse becomes a failed verification with the parser's message,
        // so tests see both kinds of refusal in one result.
        if (!signature) {
            return fail(signature.message());
        }
        return verify_minisign(trusted_key(), signature.value(), bytes_of(message));
    }

    temp_folder m_folder;
    // 15 + 100000 bytes, long enough to be fed in many pieces.
    std::string m_package = std::string("new executable\n") + std::string(100000, 'x');
};

TEST_F(Minisign, AcceptsGoodSignaturesInBothFormsAsTextOrBase64) {
    for (bool legacy : {false, true}) {
        const std::string sig = sign("trusted", legacy);
        const auto parsed = minisign_signature::parse(sig);
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        // The -l option asks for the legacy form, which signs the package itself; the default form
        // signs a hash of it.
        EXPECT_EQ(parsed.value().prehashed, !legacy);
        EXPECT_EQ(parsed.value().trusted_comment, "timestamp:1 file:package.bin");
        EXPECT_TRUE(verify(sig, m_package).ok()) << "legacy=" << legacy << ": " << verify(sig, m_package).message();
        EXPECT_TRUE(verify(base64(sig), m_package).ok()) << "legacy=" << legacy;
    }
}

TEST_F(Minisign, VerifiesAPackageFedInPieces) {
    const auto signature = minisign_signature::parse(sign("trusted", false)).value();
    minisign_verifier verifier(trusted_key(), signature);
    const auto bytes = bytes_of(m_package);
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        // 100015 bytes make 24 full pieces and a last one of 1711, which is why the length is
        // capped at what remains.
        verifier.update(std::span(bytes).subspan(at, std::min<std::size_t>(4096, bytes.size() - at)));
    }
    EXPECT_TRUE(verifier.finish().ok());
}

TEST_F(Minisign, RefusesATamperedPackage) {
    for (bool legacy : {false, true}) {
        std::string tampered = m_package;
        // Flips one bit in the run of x, making a y, so the length stays the same. The package
        // with "!" added below covers a changed length.
        tampered[5000] ^= 1;
        const auto checked = verify(sign("trusted", legacy), tampered);
        ASSERT_FALSE(checked.ok()) << "legacy=" << legacy;
        EXPECT_EQ(checked.message(), "the signature does not match the package");
        EXPECT_FALSE(verify(sign("trusted", legacy), m_package + "!").ok());
    }
}

TEST_F(Minisign, RefusesASignatureOfAnotherKey) {
    const auto checked = verify(sign("other", false), m_package);
    ASSERT_FALSE(checked.ok());
    // Differing key ids get this message of their own, so a wrong key is not reported as a damaged
    // package.
    EXPECT_EQ(checked.message(), "the signature was made with another key than the configured public key");
}

TEST_F(Minisign, RefusesAnAlteredTrustedComment) {
    for (bool legacy : {false, true}) {
        std::string sig = sign("trusted", legacy, "version 1.2.0");
        const auto at = sig.find("version 1.2.0");
        ASSERT_NE(at, std::string::npos);
        // Both texts are 13 characters long, so only the comment changes. The package's own
        // signature still fits, and the refusal has to come from the signature over the comment.
        sig.replace(at, 13, "version 9.9.9");
        const auto checked = verify(sig, m_package);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.message(), "the signature's trusted comment does not verify");
    }
}

TEST_F(Minisign, RefusesAKeyIdForgedToMatch) {
    // The other key's signature relabelled with the trusted key id must still fail on the key itself.
    std::string sig = sign("other", false);
    auto parsed = minisign_signature::parse(sig).value();
    // Changed after parsing, which gets past the comparison of key ids and leaves the refusal to
    // the signature check.
    parsed.key_id = trusted_key().key_id;
    const auto checked = verify_minisign(trusted_key(), parsed, bytes_of(m_package));
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.message(), "the signature does not match the package");
}

TEST(MinisignFormat, RejectsMalformedKeysAndSignatures) {
    // In turn: nothing at all, a comment without a key line, text that is not Base64, and valid
    // Base64 that decodes to only 3 bytes, too short for a key.
    for (const char* key : {"", "untrusted comment: x\n", "not base64 !!", "untrusted comment: x\nAAAA\n"}) {
        EXPECT_FALSE(minisign_public_key::parse(key).ok()) << key;
    }
    EXPECT_FALSE(minisign_public_key::parse_base64("%%%").ok());
    for (const char* sig :
         {"", "untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n", "untrusted comment: x\n", "garbage"}) {
        EXPECT_FALSE(minisign_signature::parse(sig).ok()) << sig;
    }
}

}  // namespace
}  // namespace tolvane
