/*
 * Checks the packed asset table from lookup to served response: exact path matching, Brotli
 * decoding against a recorded size, script hashes, request path normalisation and content types.
 * Tests on the fixture index compare decoded bytes with the source files under
 * TOLVANE_FIXTURE_SPA, so the index and that folder must match. One test builds a tiny index by
 * hand to feed in streams that must be refused, and the last one uses the index of the real web
 * build.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assets/asset_table.hpp"

namespace tolvane::assets {
// extern makes this refer to the index defined elsewhere; a const at namespace scope is otherwise
// local to its file.
extern const asset_index fixture_assets;

namespace {

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty result and no
// error.
std::vector<std::uint8_t> fixture_file(const std::string& relative) {
    std::ifstream in(std::filesystem::path(TOLVANE_FIXTURE_SPA) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Forms a script's entry as a Content-Security-Policy source list writes it: the 32-byte digest in
// padded base64, 44 characters, behind "sha256-" and within single quotes.
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    // The length macro counts the terminating zero, so this is 44 + 1 = 45 bytes.
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

TEST(AssetTable, EveryFixtureFileIsFoundByItsExactPathAndDecodesToItsBytes) {
    const web_asset_table table(fixture_assets);
    const std::vector<std::string> files{"index.html",         "assets/main.1a2b3c4d.js", "assets/copy.99887766.js",
                                         "assets/index.0f0f0f0f.css", "assets/font.woff2", "assets/with space.txt",
                                         "icons/32x32.png",    "icons/icons.svg",         "clip.mp4"};
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        const auto bytes = table.get_asset("/" + f);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, fixture_file(f));
    }
    // The table also holds paths that are not compared above, such as /assets/Upper.CSS.
    EXPECT_EQ(table.size(), 13U);
}

TEST(AssetTable, LookupIsExact) {
    const web_asset_table table(fixture_assets);
    // Near misses on stored paths: other case, a missing or doubled leading slash, a trailing
    // slash or space, a cut extension, a bare folder. The table does no normalising of its own, so
    // callers must pass the exact stored form.
    for (const std::string_view miss : {"/INDEX.html", "index.html", "/index.html/", "/index.htm", "/index.html ",
                                        "/assets", "/assets/upper.css", "", "/icon.ico", "//index.html"}) {
        SCOPED_TRACE(std::string(miss));
        EXPECT_EQ(table.find(miss), nullptr);
        EXPECT_FALSE(table.get_asset(miss).has_value());
    }
    EXPECT_NE(table.find("/assets/Upper.CSS"), nullptr);
}

// An empty file and an absent one must stay apart: here the optional is set and the vector in it
// is empty.
TEST(AssetTable, EmptyFileIsPresentWithZeroBytes) {
    const web_asset_table table(fixture_assets);
    const auto svg = table.get_asset("/icons/icons.svg");
    ASSERT_TRUE(svg.has_value());
    EXPECT_TRUE(svg->empty());
}

TEST(AssetTable, ScriptHashesCoverEveryScriptIncludingDuplicates) {
    const web_asset_table table(fixture_assets);
    const auto hashes = table.script_hashes();
    const auto main_hash = sha256_source(fixture_file("assets/main.1a2b3c4d.js"));
    // two scripts with the same bytes give the same entry twice
    EXPECT_EQ(hashes, (std::vector<std::string>{main_hash, main_hash}));
}

TEST(AssetTable, StreamThatFailsToDecodeCountsAsAbsent) {
    static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13, 0x37};
    // One entry whose 7 packed bytes start at offset 0 and claim to unpack to 10.
    static const asset_entry entries[] = {{"/broken.js", 0, sizeof garbage, 10}};
    static const std::uint32_t displacements[] = {0};
    static const std::int32_t slots[] = {-1, -1};
    asset_index index{entries, 1, displacements, 1, slots, 2, garbage, nullptr, 0};
    // find a displacement that puts the one key into a slot, as the generator would
    static std::uint32_t disp[1];
    static std::int32_t slot_table[2] = {-1, -1};
    disp[0] = 1;
    // The key is hashed with its displacement, 1, and reduced modulo the 2 slots. That slot gets
    // 0, the index of the sole entry, and the other one stays -1, meaning empty.
    slot_table[path_hash(1, "/broken.js") % 2] = 0;
    index.displacements = disp;
    index.slots = slot_table;
    const web_asset_table table(index);
    // Shows that the path resolves, so the empty result below comes from decoding and not from a
    // missed lookup.
    ASSERT_NE(table.find("/broken.js"), nullptr);
    EXPECT_FALSE(table.get_asset("/broken.js").has_value());

    // a valid stream whose length disagrees with the recorded size is not trusted either
    std::vector<std::uint8_t> packed(64);
    // Goes in as the capacity, 64, and is set by the encoder to the packed length.
    std::size_t packed_size = packed.size();
    const std::string text = "abc";
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &packed_size,
                                      packed.data()));
    static asset_entry short_entries[1];
    short_entries[0] = {"/broken.js", 0, packed_size, 10};
    index.entries = short_entries;
    index.blob = packed.data();
    EXPECT_FALSE(web_asset_table(index).get_asset("/broken.js").has_value());
    // Same stream with the right size: "abc" is 3 bytes, so the refusal above came from the
    // recorded 10 alone. index.entries points at this array, so a table built now sees the change.
    short_entries[0].size = 3;
    EXPECT_EQ(as_text(*web_asset_table(index).get_asset("/broken.js")), "abc");
}

TEST(RequestPath, Normalisation) {
    struct row {
        std::string_view raw;
        std::optional<std::string> expected;
    };
    // %41%62c decodes to Abc and %2F to a slash. A cut or non-hex escape and a decoded zero byte
    // give no path at all. "/" becomes the start page but "//" becomes "/", so the start page is
    // not substituted again after the trailing slash is cut.
    const row rows[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index.html/", "/index.html"},
        {"/assets/", "/assets"},
        {"//", "/"},  // only one trailing slash goes
        {"/assets/with%20space.txt", "/assets/with space.txt"},
        {"/assets/%41%62c", "/assets/Abc"},
        {"/a%2Fb", "/a/b"},
        {"/%zz", std::nullopt},
        {"/%4", std::nullopt},
        {"/%", std::nullopt},
        {"/a%00b", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.raw));
        EXPECT_EQ(normalise_request_path(r.raw), r.expected);
    }
}

TEST(ContentTypes, ByExtension) {
    struct row {
        std::string_view path;
        std::string_view type;
    };
    // Matching is case-sensitive, so .CSS gets the fallback type, as does a name with no dot in
    // its last segment.
    const row rows[] = {
        {"/index.html", "text/html"},
        {"/assets/index.052edf7f.js", "text/javascript"},
        {"/assets/index.7bbfcba5.css", "text/css"},
        {"/main.png", "image/png"},
        {"/icons/icon.ico", "image/vnd.microsoft.icon"},
        {"/icons/icons.svg", "image/svg+xml"},
        {"/brainstormbg.mp4", "video/mp4"},
        {"/assets/a.woff", "application/font-woff"},
        {"/assets/a.woff2", "application/font-woff"},
        {"/assets/Baskervville-Regular.28e0fe4d.ttf", "application/font-sfnt"},
        {"/assets/no-extension", "application/octet-stream"},
        {"/assets.js/file", "application/octet-stream"},  // the folder's dot does not count
        {"/assets/Upper.CSS", "application/octet-stream"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.path));
        EXPECT_EQ(content_type_for(r.path), r.type);
    }
}

TEST(ServeAsset, RootAndStartPageAreTheSameBytes) {
    const web_asset_table table(fixture_assets);
    const auto root = serve_asset(table, "/");
    const auto start = serve_asset(table, "/index.html");
    const auto empty = serve_asset(table, "");
    // Checked together first, because the lines below dereference all three.
    ASSERT_TRUE(root && start && empty);
    EXPECT_EQ(root->body, start->body);
    EXPECT_EQ(empty->body, start->body);
    EXPECT_EQ(root->content_type, "text/html");
    // The escape is decoded before the lookup, so the name stored with a real space is found.
    const auto spaced = serve_asset(table, "/assets/with%20space.txt");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(as_text(spaced->body), "spaced name\n");
    EXPECT_FALSE(serve_asset(table, "/icon.ico").has_value());
    EXPECT_FALSE(serve_asset(table, "/%zz").has_value());
}

// The table built from the real web build: every script's hash is listed, one per script.
TEST(WebAssets, StartPageAndScriptHashesOfTheRealBuild) {
    const web_asset_table table(web_assets);
    ASSERT_TRUE(table.get_asset("/index.html").has_value());
    // A multiset ignores order but keeps repeats, so two scripts with equal bytes need two listed
    // hashes.
    std::multiset<std::string> computed;
    for (const auto path : table.paths()) {
        if (path.ends_with(".js")) {
            const auto bytes = table.get_asset(path);
            ASSERT_TRUE(bytes.has_value()) << path;
            computed.insert(sha256_source(*bytes));
        }
    }
    // Without this check, a build with no scripts would pass by comparing two empty sets.
    EXPECT_FALSE(computed.empty());
    const auto listed = table.script_hashes();
    EXPECT_EQ(std::multiset<std::string>(listed.begin(), listed.end()), computed);
}

}  // namespace
}  // namespace tolvane::assets
