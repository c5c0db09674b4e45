/*
 * Runs the updater end to end against an HTTP server on loopback, with packages signed by the real
 * minisign command and an installer that only records what it receives. The usual path is publish,
 * which sets the manifest and the package, then check, which returns an offer with a handle called
 * rid, then download_and_install with that rid. Refusals are judged by their message, by an empty
 * staging folder and by an install count of 0. Separate tests call the checks of the signed
 * version and of the update address directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "services/minisign.hpp"

#include "loopback_http.hpp"
#include "services/updater.hpp"
#include "test_folder.hpp"

namespace tolvane::update {
namespace {

namespace fs = std::filesystem;
using testing::loopback_http;
using testing::read_text;
using testing::temp_folder;
using testing::write_text;

std::string base64(const std::string& text) {
    std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The length sodium reports includes the terminating zero it writes, which must not end up in
    // the string: three input bytes give a length of 5, and 4 characters remain.
    out.resize(out.size() - 1);
    return out;
}

// Records the package it was given instead of replacing the running program.
class recording_installer final : public installer {
public:
    // Reads the file during the call, so the tests can compare its content later without relying
    // on the staged package still being there.
    result<void> install(const fs::path& verified_package) override {
        installed_content = read_text(verified_package);
        installs += 1;
        return {};
    }
    std::string installed_content;
    int installs = 0;
};

class Updater : public ::testing::Test {
protected:
    // Makes two key pairs, "release" and "other", and configures only the release public key, so a
    // signature by "other" is well formed but made with the wrong key. The minisign program has to
    // be on the PATH, otherwise the setup fails here.
    void SetUp() override {
        // sodium_init returns 1 when the library is already initialised, which happens from the
        // second test in the same process on, so 0 and 1 both count as success.
        ASSERT_GE(sodium_init(), 0);
        for (const char* name : {"release", "other"}) {
            // -W creates the key without a password, so that neither this command nor the later
            // signing stops at a prompt.
            const std::string command = "minisign -G -W -f -p '" + (m_keys / (std::string(name) + ".pub")).string() +
                                        "' -s '" + (m_keys / (std::string(name) + ".key")).string() +
                                        "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        fs::create_directories(m_staging.path());
        m_settings.endpoint = m_server.url("/Update/Data.json");
        // The whole .pub file is encoded, its comment line included, and not just the key line.
        m_settings.public_key_base64 = base64(read_text(m_keys / "release.pub"));
        m_settings.current_version = "1.0.0";
        m_settings.platform = "linux-x86_64";
        m_settings.staging_folder = m_staging.path();
        m_settings.allow_loopback_http = true;  // the server of this test is on loopback
    }

    // Signs content and returns the complete .minisig file as Base64, the form the manifest
    // carries. Each call overwrites the same package file, so only the returned string is kept.
    // The trusted comment is put between single quotes in a shell command and therefore must not
    // contain one.
    std::string signature_of(const std::string& content, const std::string& key, bool legacy = false,
                             const std::string& trusted_comment = "tolvane 1.1.0") {
        const fs::path package = m_keys / "package";
        write_text(package, content);
        const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                                    (m_keys / (key + ".key")).string() + "' -m '" + package.string() + "' -t '" +
                                    trusted_comment + "' >/dev/null 2>&1";
        // An ASSERT macro would not compile here, since it returns without a value and this
        // function returns a string.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return base64(read_text(m_keys / "package.minisig"));
    }

    // Takes the served bytes and the signature separately, so that a test can publish a pair that
    // does not match. Calling it again replaces both the package and the manifest.
    void publish(const std::string& version, const std::string& served, const std::string& signature,
                 bool drip = false) {
        m_server.set("/pkg/tolvane", {200, served, drip});
        const nlohmann::json manifest = {
            {"version", version},
            {"notes", "Better saves"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", m_server.url("/pkg/tolvane")}, {"signature", signature}}}}}};
        m_server.set("/Update/Data.json", {200, manifest.dump()});
    }

    // The directory order is unspecified, so a test that expects more than one name has to sort
    // the result first.
    std::vector<std::string> staged_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_staging.path())) {
            names.push_back(entry.path().filename());
        }
        return names;
    }

    temp_folder m_keys;
    temp_folder m_staging;
    loopback_http m_server;
    updater_settings m_settings;
    // Shared with the updaters under test, so the fixture can still read the records after an
    // updater is gone; the count adds up over all updaters of one test.
    std::shared_ptr<recording_installer> m_installer = std::make_shared<recording_installer>();
    // 27 bytes of script followed by 200000 of padding, 200027 in all.
    const std::string m_package = "#!/bin/sh\necho new version\n" + std::string(200000, '#');
};

TEST_F(Updater, InstallsAPackageWhoseSignatureVerifiesAndReportsProgress) {
    // Runs once with minisign's default signature format and once with the legacy one (-l); the
    // same public key has to verify both.
    for (bool legacy : {false, true}) {
        publish("1.1.0", m_package, signature_of(m_package, "release", legacy));
        updater u(m_settings, m_installer);
        const auto offer = u.check({{"X-Client", "desktop"}});
        ASSERT_TRUE(offer.ok()) << offer.message();
        EXPECT_EQ(offer.value()["available"], true);
        EXPECT_EQ(offer.value()["currentVersion"], "1.0.0");
        EXPECT_EQ(offer.value()["version"], "1.1.0");
        EXPECT_EQ(offer.value()["date"], "2026-12-01T10:00:00Z");
        EXPECT_EQ(offer.value()["body"], "Better saves");
        // At this point the last request is the one for the manifest, so this shows that the
        // headers given to check are sent along.
        EXPECT_NE(m_server.last_request_headers().find("X-Client: desktop"), std::string::npos);

        std::vector<nlohmann::json> events;
        const auto done = u.download_and_install(offer.value()["rid"].get<std::uint32_t>(),
                                                 [&](const nlohmann::json& m) { events.push_back(m); });
        ASSERT_TRUE(done.ok()) << done.message();
        EXPECT_EQ(m_installer->installed_content, m_package);

        // The least possible sequence is Started, one Progress and Finished.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(),
                  (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", m_package.size()}}}}));
        EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
        std::size_t total = 0;
        // Skips the first and the last event. How many chunks arrive is left open; only their sum
        // has to equal the announced contentLength, 200027.
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i]["event"], "Progress");
            total += events[i]["data"]["chunkLength"].get<std::size_t>();
        }
        EXPECT_EQ(total, m_package.size());
    }
    EXPECT_EQ(m_installer->installs, 2);
}

TEST_F(Updater, NeverInstallsAPackageThatFailsItsSignature) {
    std::string tampered = m_package;
    // Changes one byte inside the padding and keeps the length, so the size cannot give the change
    // away and only the signature can.
    tampered[1000] = '!';
    struct refusal {
        const char* name;
        std::string served;
        std::string signature;
        const char* reason;
    };
    // The cases fail for three different reasons: the bytes differ from what was signed, the
    // signature comes from another key, or the signature cannot be read at all.
    const std::vector<refusal> cases = {
        {"tampered package", tampered, signature_of(m_package, "release"), "the signature does not match the package"},
        {"signed by another key", m_package, signature_of(m_package, "other"),
         "the signature was made with another key than the configured public key"},
        {"garbage signature", m_package, "bm90IGEgc2lnbmF0dXJl", "the update's signature is unusable"},
    };
    for (const auto& c : cases) {
        publish("1.1.0", c.served, c.signature);
        updater u(m_settings, m_installer);
        const auto offer = u.check({});
        // check still succeeds with a bad signature; the refusal comes from download_and_install.
        ASSERT_TRUE(offer.ok()) << c.name << ": " << offer.message();
        const auto done =
            u.download_and_install(offer.value()["rid"].get<std::uint32_t>(), [](const nlohmann::json&) {});
        ASSERT_FALSE(done.ok()) << c.name;
        EXPECT_NE(done.message().find(c.reason), std::string::npos) << c.name << ": " << done.message();
        EXPECT_TRUE(staged_names().empty()) << c.name << ": the refused package must not stay on disk";
    }
    EXPECT_EQ(m_installer->installs, 0);
}

TEST_F(Updater, OffersNothingForTheSameVersionAndFailsOnAnUnreachableEndpoint) {
    publish("1.0.0", m_package, signature_of(m_package, "release"));
    updater same(m_settings, m_installer);
    const auto none = same.check({});
    ASSERT_TRUE(none.ok()) << none.message();
    // No update is a success with a JSON null, which a caller can tell apart from a failed check.
    EXPECT_TRUE(none.value().is_null());

    // The same updater is asked again, so an earlier good answer must not hide the server's error.
    m_server.set("/Update/Data.json", {500, "oops"});
    EXPECT_FALSE(same.check({}).ok());

    // Changes the fixture's settings for a second updater only after the first one has done its
    // work. The address points at port 1, where no server is expected to listen.
    m_settings.endpoint = "http://127.0.0.1:1/Update/Data.json";
    updater unreachable(m_settings, m_installer);
    const auto failed = unreachable.check({});
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.message().find("cannot fetch http://127.0.0.1:1/Update/Data.json"), std::string::npos);
}

TEST_F(Updater, RefusesAnUnknownHandleAndAFailedDownload) {
    updater u(m_settings, m_installer);
    // This updater has not run check yet, so it has handed out no handle and 42 cannot be a known
    // one.
    EXPECT_EQ(u.download_and_install(42, [](const nlohmann::json&) {}).message(),
              "no such update: check for updates first");

    publish("1.1.0", m_package, signature_of(m_package, "release"));
    const auto offer = u.check({});
    ASSERT_TRUE(offer.ok());
    // The package disappears between check and download, so the offer is valid and the failure has
    // to come from the download's own status code.
    m_server.set("/pkg/tolvane", {404, "gone"});
    const auto done = u.download_and_install(offer.value()["rid"].get<std::uint32_t>(), [](const nlohmann::json&) {});
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("404"), std::string::npos) << done.message();
    EXPECT_TRUE(staged_names().empty());
    EXPECT_EQ(m_installer->installs, 0);
}

// Replaces the trusted comment of a Base64 signature, keeping its global signature.
std::string with_trusted_comment(const std::string& signature_base64, const std::string& comment) {
    // The search text starts with a line break because the first line, "untrusted comment: ", also
    // contains "trusted comment: ". Only the text up to the end of that line is replaced; the
    // global signature on the next line still belongs to the old comment and so no longer fits.
    auto text = decode_base64(signature_base64).value();
    const auto start = text.find("\ntrusted comment: ") + std::string("\ntrusted comment: ").size();
    text.replace(start, text.find('\n', start) - start, comment);
    return base64(text);
}

TEST_F(Updater, RefusesAPackageWhoseSignatureDoesNotBindTheOfferedNewerVersion) {
    const std::string signed_110 = signature_of(m_package, "release", false, "tolvane 1.1.0");
    struct refusal {
        const char* name;
        std::string offered;
        std::string signature;
        const char* reason;
    };
    // In every case the package bytes are the ones that were signed with the release key, so
    // checking the content alone would accept them all. What differs is the trusted comment, which
    // has to name the offered version: a package signed as 1.0.1 is refused when the manifest
    // offers 9.9.9. In the last case the comment does name 9.9.9, but it was edited after signing.
    const std::vector<refusal> cases = {
        {"an older package replayed under a newer version", "9.9.9",
         signature_of(m_package, "release", false, "tolvane 1.0.1"),
         "the package is signed as version 1.0.1, but the update offers version 9.9.9"},
        {"the running version replayed", "1.1.0", signature_of(m_package, "release", false, "tolvane 1.0.0"),
         "the package is signed as version 1.0.0, but the update offers version 1.1.0"},
        {"a pre-release for the release", "1.1.0", signature_of(m_package, "release", false, "tolvane 1.1.0-rc.1"),
         "the package is signed as version 1.1.0-rc.1, but the update offers version 1.1.0"},
        {"minisign's own comment", "1.1.0", signature_of(m_package, "release", false, "timestamp:1765000000"),
         "its signature names no version (trusted comment \"timestamp:1765000000\")"},
        {"another product's comment", "1.1.0", signature_of(m_package, "release", false, "othertool 1.1.0"),
         "its signature names no version"},
        {"a comment changed after signing", "9.9.9", with_trusted_comment(signed_110, "tolvane 9.9.9"),
         "the signature's trusted comment does not verify"},
    };
    for (const auto& c : cases) {
        publish(c.offered, m_package, c.signature);
        updater u(m_settings, m_installer);
        const auto offer = u.check({});
        ASSERT_TRUE(offer.ok()) << c.name << ": " << offer.message();
        // The manifest looks newer than 1.0.0 in each case, so an offer is made and the refusal is
        // left to download_and_install.
        ASSERT_FALSE(offer.value().is_null()) << c.name;
        const auto done =
            u.download_and_install(offer.value()["rid"].get<std::uint32_t>(), [](const nlohmann::json&) {});
        ASSERT_FALSE(done.ok()) << c.name;
        // rfind with position 0 only matches at the start, so this tests for a prefix.
        EXPECT_EQ(done.message().rfind("the update was refused: ", 0), 0u) << c.name << ": " << done.message();
        EXPECT_NE(done.message().find(c.reason), std::string::npos) << c.name << ": " << done.message();
        EXPECT_TRUE(staged_names().empty()) << c.name;
        // The signature arrives with the manifest, so its version can be checked without the
        // package; the server must have seen no request for it.
        const auto paths = m_server.requested_paths();
        EXPECT_EQ(std::count(paths.begin(), paths.end(), "/pkg/tolvane"), 0) << c.name << ": refused before download";
    }
    EXPECT_EQ(m_installer->installs, 0);
}

TEST(SignedVersion, MustEqualTheOfferAndBeNewerThanTheRunningVersion) {
    const auto current = semantic_version::parse("1.0.0").value();
    // Each entry holds the trusted comment, the offered version and the expected reason, where an
    // empty reason means accepted. Two rules apply: the signed version equals the offer, and it is
    // newer than 1.0.0. So 0.9.0 signed and offered as 0.9.0 passes the first and fails the
    // second. The comment's form is strict: a trailing space, a capital T or the short version 1.1
    // counts as naming no version.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"tolvane 1.1.0", "1.1.0", ""},
        {"tolvane 2.0.0-beta.2", "2.0.0-beta.2", ""},
        {"tolvane 0.9.0", "0.9.0", "version 0.9.0 is not newer than the running version 1.0.0"},
        {"tolvane 1.0.0", "1.0.0", "version 1.0.0 is not newer than the running version 1.0.0"},
        {"tolvane 1.0.1", "9.9.9", "the package is signed as version 1.0.1, but the update offers version 9.9.9"},
        {"tolvane 1.1", "1.1.0", "its signature names no version"},
        {"tolvane 1.1.0 ", "1.1.0", "its signature names no version"},
        {"Tolvane 1.1.0", "1.1.0", "its signature names no version"},
        {"", "1.1.0", "its signature names no version"},
    };
    for (const auto& [comment, offered, reason] : cases) {
        const auto checked = check_signed_version(comment, offered, current);
        if (reason.empty()) {
            EXPECT_TRUE(checked.ok()) << comment << ": " << checked.message();
        } else {
            ASSERT_FALSE(checked.ok()) << comment;
            EXPECT_NE(checked.message().find(reason), std::string::npos) << comment << ": " << checked.message();
        }
    }
}

TEST(UpdateAddress, HttpsOnlyAndPlainHttpOnlyToThisMachineWhenAllowed) {
    const std::vector<std::tuple<std::string, bool, bool>> cases = {
        {"https://updates.example.com/Update/Data.json", false, true},
        {"HTTPS://updates.example.com/Update/Data.json", false, true},
        {"http://updates.example.com/Update/Data.json", false, false},
        {"http://127.0.0.1:5050/Update/Data.json", false, false},
        {"http://127.0.0.1:5050/Update/Data.json", true, true},
        {"http://localhost/Update/Data.json", true, true},
        {"http://[::1]:8080/Update/Data.json", true, true},
        {"http://updates.example.com/Update/Data.json", true, false},
        {"http://127.0.0.1.example.com/Update/Data.json", true, false},
        {"http://127.0.0.1@updates.example.com/x", true, false},
        {"https://user@updates.example.com/x", false, false},
        {"ftp://updates.example.com/x", true, false},
        {"file:///tmp/Data.json", true, false},
        {"https://", false, false},
        {"", true, false},
    };
    for (const auto& [url, allow_loopback_http, accepted] : cases) {
        const auto checked = check_update_address(url, allow_loopback_http);
        EXPECT_EQ(checked.ok(), accepted) << url << " (loopback http " << allow_loopback_http << ")";
        if (!accepted) {
            EXPECT_NE(checked.message().find("the update address must use https"), std::string::npos) << url;
        }
    }
}

TEST_F(Updater, ARefusedEndpointIsNeverAsked) {
    // The fixture's endpoint is plain http on loopback, so clearing this flag is enough to make it
    // a refused address.
    m_settings.allow_loopback_http = false;
    publish("1.1.0", m_package, signature_of(m_package, "release"));
    updater u(m_settings, m_installer);
    const auto offer = u.check({});
    ASSERT_FALSE(offer.ok());
    EXPECT_EQ(offer.message(), "the update address must use https: " + m_settings.endpoint);
    // A correct message alone would not show that the address was checked before the request; the
    // server's empty log does.
    EXPECT_TRUE(m_server.requested_paths().empty());
}

TEST_F(Updater, ADrippingDownloadEndsAtItsDeadlineOrWhenCancelledAndLeavesNothing) {
    const std::string large(400000, 'x');
    for (const bool cancel : {false, true}) {
        publish("1.1.0", large, signature_of(large, "release"), true);
        // The cancelled run gets 600 seconds so that the deadline cannot end it first; the other
        // gets 1 second, which the slowly served package is meant to exceed.
        m_settings.limits.deadline_seconds = cancel ? 600 : 1;
        updater u(m_settings, m_installer);
        const auto offer = u.check({});
        ASSERT_TRUE(offer.ok()) << offer.message();
        const auto rid = offer.value()["rid"].get<std::uint32_t>();
        // Set on the download thread and read by the loop below, hence atomic. done needs no such
        // protection, because it is read only after join.
        std::atomic<bool> started{false};
        std::optional<result<void>> done;
        std::thread download([&] {
            done = u.download_and_install(rid, [&](const nlohmann::json& m) {
                if (m["event"] == "Started") {
                    started = true;
                }
            });
        });
        if (cancel) {
            // Waits for the Started event so that cancel meets a download that is really running;
            // before that it might find nothing to stop.
            while (!started) {
                std::this_thread::yield();
            }
            EXPECT_TRUE(u.cancel(rid));
        }
        download.join();
        ASSERT_TRUE(done && !done->ok());
        if (cancel) {
            EXPECT_EQ(done->message(), "the update download was cancelled");
            // Once the download has ended, its rid no longer refers to anything that can be
            // cancelled, and cancel reports that with false.
            EXPECT_FALSE(u.cancel(rid)) << "nothing runs any more";
        } else {
            EXPECT_NE(done->message().find("did not finish in time"), std::string::npos) << done->message();
        }
        EXPECT_TRUE(staged_names().empty());
    }
    EXPECT_EQ(m_installer->installs, 0);
}

TEST_F(Updater, RemovesDownloadsAbandonedByAnEarlierRunButNotOneStillBeingWritten) {
    write_text(m_staging.path() / ".tolvane-update-a1b2c3", "half a package");
    write_text(m_staging.path() / ".tolvane-update-d4e5f6", "still downloading");
    write_text(m_staging.path() / "tolvane", "the installed program");
    // A flock lock belongs to the open file and not to the process, so it also holds against a
    // separate open of the same file by the updater in this process. That makes this descriptor
    // stand in for another running download.
    const int writing = ::open((m_staging.path() / ".tolvane-update-d4e5f6").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    ASSERT_EQ(::flock(writing, LOCK_EX | LOCK_NB), 0);
    updater(m_settings, m_installer).remove_abandoned_downloads();
    ::close(writing);
    // The two survivors stay for different reasons: d4e5f6 has the download prefix but is locked,
    // while "tolvane" is unlocked but lacks the prefix. Only a1b2c3 has the prefix and no lock.
    auto names = staged_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".tolvane-update-d4e5f6", "tolvane"}));
}

}  // namespace
}  // namespace tolvane::update
