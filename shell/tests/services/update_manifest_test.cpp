/*
 * Checks how versions are parsed and ordered, which publication dates are accepted, and how
 * read_update_manifest turns JSON text into an offer. The manifest tests share one running
 * version, 1.0.0, and one platform, linux-x86_64. They tell three outcomes apart: an offer,
 * success with an empty optional when there is nothing newer, and a failure whose message names
 * the cause.
 */
#include <gtest/gtest.h>

#include "services/update_manifest.hpp"

namespace tolvane::update {
namespace {

// For literals known to be valid; texts that should be rejected go to parse directly, because this
// helper takes the value without looking at ok().
semantic_version v(const char* text) {
    return semantic_version::parse(text).value();
}

TEST(SemanticVersion, OrdersByNumbersThenPreRelease) {
    // Holds pairs that a plain text comparison would get wrong: 1.0.9 sorts after 1.0.10 as text,
    // and beta.2 after beta.11. A pre-release ranks below its release, a longer pre-release above
    // its own prefix, and a numeric identifier below a word, as in alpha.1 before alpha.beta.
    const std::vector<std::pair<const char*, const char*>> ascending = {
        {"1.0.0", "1.0.1"},
        {"1.0.9", "1.0.10"},
        {"1.9.0", "1.10.0"},
        {"1.0.0", "2.0.0"},
        {"1.0.0-alpha", "1.0.0"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-rc.1", "1.0.0"},
        {"0.9.9", "1.0.0"},
    };
    for (const auto& [lower, higher] : ascending) {
        // Both directions are checked, so a compare that returned the same sign whatever the
        // argument order would fail.
        EXPECT_LT(compare(v(lower), v(higher)), 0) << lower << " < " << higher;
        EXPECT_GT(compare(v(higher), v(lower)), 0) << higher << " > " << lower;
    }
    // Build metadata takes no part in the ordering, so the result is exactly 0.
    EXPECT_EQ(compare(v("1.0.0+build.5"), v("1.0.0")), 0);
}

TEST(SemanticVersion, RejectsWhatIsNotASemanticVersion) {
    // Leading zeros are refused in the numbers (01.0.0) and in numeric pre-release identifiers
    // (1.0.0-01), and so are empty identifiers, as in a..b.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", "1.0.x", "1..0",
                             "1.0.0+", "-1.0.0", "1.0.0-a..b"}) {
        EXPECT_FALSE(semantic_version::parse(text).ok()) << text;
    }
    EXPECT_EQ(v("1.2.3-rc.1+exp.sha").to_string(), "1.2.3-rc.1+exp.sha");
}

TEST(PublicationDate, AcceptsRfc3339DateTimesOnly) {
    // Includes 29 February of a leap year, a leap second (23:59:60), fractional seconds and
    // offsets on both sides of UTC.
    for (const char* good : {"2026-12-01T10:00:00Z", "2024-02-29T23:59:60Z", "2026-01-31T00:00:00.123456+01:00",
                             "2026-06-30T12:00:00-05:30"}) {
        EXPECT_TRUE(is_valid_rfc3339(good)) << good;
    }
    // The day is checked against its month and year: 2025 has no 29 February and April has no
    // 31st. The time zone is required, its offset needs the colon, and nothing may follow it.
    for (const char* bad : {"", "yesterday", "2026-12-01", "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z",
                            "2026-04-31T00:00:00Z", "2026-12-01T24:00:00Z", "2026-12-01T10:00:00",
                            "2026-12-01T10:00:00.Z", "2026-12-01T10:00:00+0100", "2026-12-01T10:00:00Zjunk"}) {
        EXPECT_FALSE(is_valid_rfc3339(bad)) << bad;
    }
}

const semantic_version k_current = semantic_version::parse("1.0.0").value();

TEST(UpdateManifest, PicksTheRunningPlatformsEntryOrTheFlatForm) {
    const auto with_platforms = read_update_manifest(R"({
        "version": "1.2.0", "notes": "Faster saves", "pub_date": "2026-12-01T10:00:00Z",
        "platforms": {
          "windows-x86_64": {"url": "https://h/win.msi", "signature": "sig-win"},
          "linux-x86_64": {"url": "https://h/linux.bin", "signature": "sig-linux"}
        }})",
                                                     k_current, "linux-x86_64");
    ASSERT_TRUE(with_platforms.ok()) << with_platforms.message();
    ASSERT_TRUE(with_platforms.value().has_value());
    const auto& offer = *with_platforms.value();
    EXPECT_EQ(offer.version, "1.2.0");
    EXPECT_EQ(offer.notes, "Faster saves");
    EXPECT_EQ(offer.pub_date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(offer.url, "https://h/linux.bin");
    EXPECT_EQ(offer.signature, "sig-linux");

    // Without "platforms", the top-level url and signature are used; a missing pub_date stays an
    // empty optional and is no error.
    const auto flat = read_update_manifest(R"({"version": "1.0.1", "url": "https://h/p", "signature": "s"})", k_current,
                                           "linux-x86_64");
    ASSERT_TRUE(flat.ok()) << flat.message();
    ASSERT_TRUE(flat.value().has_value());
    EXPECT_EQ(flat.value()->url, "https://h/p");
    EXPECT_FALSE(flat.value()->pub_date.has_value());
}

TEST(UpdateManifest, OffersNothingWhenTheVersionIsNotNewer) {
    // The last two differ from 1.0.0 as text only to rank below it (1.0.0-rc.1) or equal to it
    // (1.0.0+rebuild), so neither counts as newer.
    for (const char* version : {"1.0.0", "0.9.0", "1.0.0-rc.1", "1.0.0+rebuild"}) {
        const std::string manifest =
            std::string(R"({"version": ")") + version + R"(", "url": "https://h/p", "signature": "s"})";
        const auto read = read_update_manifest(manifest, k_current, "linux-x86_64");
        ASSERT_TRUE(read.ok()) << version << ": " << read.message();
        EXPECT_FALSE(read.value().has_value()) << version;
    }
}

struct bad_manifest {
    const char* name;
    const char* json;
    const char* error_part;
};

TEST(UpdateManifest, FailsOnEveryManifestItCannotTrust) {
    // The date is checked even when the version is too old to be offered: 0.1.0 with the date
    // "soon" fails instead of reporting that there is no update. An empty signature gets the same
    // error as a missing one.
    const std::vector<bad_manifest> cases = {
        {"not json", "<html>", "not a JSON object"},
        {"array", "[]", "not a JSON object"},
        {"no version", R"({"url": "u", "signature": "s"})", "no \"version\""},
        {"bad version", R"({"version": "latest", "url": "u", "signature": "s"})", "not a semantic version"},
        {"bad date", R"({"version": "2.0.0", "pub_date": "soon", "url": "u", "signature": "s"})",
         "\"pub_date\" is not a valid date"},
        {"bad date on an old version", R"({"version": "0.1.0", "pub_date": "soon"})", "not a valid date"},
        {"other platform only",
         R"({"version": "2.0.0", "platforms": {"windows-x86_64": {"url": "u", "signature": "s"}}})",
         "no entry for the platform linux-x86_64"},
        {"no url", R"({"version": "2.0.0", "platforms": {"linux-x86_64": {"signature": "s"}}})", "no \"url\""},
        {"no signature", R"({"version": "2.0.0", "url": "u"})", "no \"signature\""},
        {"empty signature", R"({"version": "2.0.0", "url": "u", "signature": ""})", "no \"signature\""},
    };
    for (const auto& c : cases) {
        const auto read = read_update_manifest(c.json, k_current, "linux-x86_64");
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_NE(read.message().find(c.error_part), std::string::npos) << c.name << ": " << read.message();
    }
}

}  // namespace
}  // namespace tolvane::update
