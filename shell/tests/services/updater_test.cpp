#include <gtest/gtest.h>
#include <sodium.h>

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
    out.resize(out.size() - 1);
    return out;
}

// Records the package it was given instead of replacing the running program.
class recording_installer final : public installer {
public:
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
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        for (const char* name : {"release", "other"}) {
            const std::string command = "minisign -G -W -f -p '" + (m_keys / (std::string(name) + ".pub")).string() +
                                        "' -s '" + (m_keys / (std::string(name) + ".key")).string() +
                                        "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        fs::create_directories(m_staging.path());
        m_settings.endpoint = m_server.url("/Update/Data.json");
        m_settings.public_key_base64 = base64(read_text(m_keys / "release.pub"));
        m_settings.current_version = "1.0.0";
        m_settings.platform = "linux-x86_64";
        m_settings.staging_folder = m_staging.path();
    }

    std::string signature_of(const std::string& content, const std::string& key, bool legacy = false) {
        const fs::path package = m_keys / "package";
        write_text(package, content);
        const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                                    (m_keys / (key + ".key")).string() + "' -m '" + package.string() +
                                    "' -t 'tolvane 1.1.0' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return base64(read_text(m_keys / "package.minisig"));
    }

    void publish(const std::string& version, const std::string& served, const std::string& signature) {
        m_server.set("/pkg/tolvane", {200, served});
        const nlohmann::json manifest = {
            {"version", version},
            {"notes", "Better saves"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", m_server.url("/pkg/tolvane")}, {"signature", signature}}}}}};
        m_server.set("/Update/Data.json", {200, manifest.dump()});
    }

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
    std::shared_ptr<recording_installer> m_installer = std::make_shared<recording_installer>();
    const std::string m_package = "#!/bin/sh\necho new version\n" + std::string(200000, '#');
};

TEST_F(Updater, InstallsAPackageWhoseSignatureVerifiesAndReportsProgress) {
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
        EXPECT_NE(m_server.last_request_headers().find("X-Client: desktop"), std::string::npos);

        std::vector<nlohmann::json> events;
        const auto done = u.download_and_install(offer.value()["rid"].get<std::uint32_t>(),
                                                 [&](const nlohmann::json& m) { events.push_back(m); });
        ASSERT_TRUE(done.ok()) << done.message();
        EXPECT_EQ(m_installer->installed_content, m_package);

        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front(),
                  (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", m_package.size()}}}}));
        EXPECT_EQ(events.back(), (nlohmann::json{{"event", "Finished"}}));
        std::size_t total = 0;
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
    tampered[1000] = '!';
    struct refusal {
        const char* name;
        std::string served;
        std::string signature;
        const char* reason;
    };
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
    EXPECT_TRUE(none.value().is_null());

    m_server.set("/Update/Data.json", {500, "oops"});
    EXPECT_FALSE(same.check({}).ok());

    m_settings.endpoint = "http://127.0.0.1:1/Update/Data.json";
    updater unreachable(m_settings, m_installer);
    const auto failed = unreachable.check({});
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.message().find("cannot fetch http://127.0.0.1:1/Update/Data.json"), std::string::npos);
}

TEST_F(Updater, RefusesAnUnknownHandleAndAFailedDownload) {
    updater u(m_settings, m_installer);
    EXPECT_EQ(u.download_and_install(42, [](const nlohmann::json&) {}).message(),
              "no such update: check for updates first");

    publish("1.1.0", m_package, signature_of(m_package, "release"));
    const auto offer = u.check({});
    ASSERT_TRUE(offer.ok());
    m_server.set("/pkg/tolvane", {404, "gone"});
    const auto done = u.download_and_install(offer.value()["rid"].get<std::uint32_t>(), [](const nlohmann::json&) {});
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find("404"), std::string::npos) << done.message();
    EXPECT_TRUE(staged_names().empty());
    EXPECT_EQ(m_installer->installs, 0);
}

}  // namespace
}  // namespace tolvane::update
