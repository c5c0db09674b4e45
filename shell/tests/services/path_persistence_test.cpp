#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/path_persistence.hpp"
#include "services/permission_set.hpp"
#include "services/user_folders.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::temp_folder;
using testing::write_text;

constexpr const char* k_identifier = "org.example.tolvane-test";

// One run of the shell's scope and persistence, with the XDG folders of a test user.
struct shell_run {
    explicit shell_run(const fs::path& home) {
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        folders = user_folders_for(k_identifier);
        checker = std::make_unique<permission_authority>(permission_set::compiled(folders.local_data));
        persistence =
            std::make_unique<path_persistence>(checker->files(), path_persistence::state_file_in(folders.local_data));
    }
    user_folders folders;
    std::unique_ptr<permission_authority> checker;
    std::unique_ptr<path_persistence> persistence;
};

class PathPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        write_text(m_home / "work/novel.json", "{}");
        write_text(m_home / "work/other.json", "{}");
        write_text(m_home / "work/odd[1]*.json", "{}");
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
    }
    temp_folder m_home;
};

TEST_F(PathPersistence, APickedPathStaysPermittedAfterARestart) {
    const std::string picked = (m_home / "work/novel.json").string();
    const std::string odd = (m_home / "work/odd[1]*.json").string();
    {
        shell_run first(m_home.path());
        ASSERT_TRUE(first.persistence->start().ok());
        EXPECT_FALSE(first.checker->check_path(picked).ok());
        first.checker->files().add_allowed_file(normalize_path(picked).value());
        first.checker->files().add_allowed_file(normalize_path(odd).value());
        EXPECT_EQ(first.persistence->last_write_error(), "");
    }
    shell_run second(m_home.path());
    ASSERT_TRUE(second.persistence->start().ok());
    EXPECT_TRUE(second.checker->check_path(picked).ok());
    EXPECT_TRUE(second.checker->check_path(odd).ok());
    EXPECT_FALSE(second.checker->check_path((m_home / "work/other.json").string()).ok());
}

TEST_F(PathPersistence, TheStateFileLivesInTheIdentifiersFolderAndThePageCannotReachIt) {
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    run.checker->files().add_allowed_file(normalize_path((m_home / "work/novel.json").string()).value());
    const fs::path state = m_home / "data" / k_identifier / "permitted-paths.json";
    EXPECT_EQ(run.persistence->state_file(), state);
    ASSERT_TRUE(fs::exists(state));
    // A sibling in the same folder is permitted; the state file is not.
    EXPECT_TRUE(run.checker->check_path((m_home / "data" / k_identifier / "other.txt").string()).ok());
    EXPECT_EQ(run.checker->check_path(state.string()).message(), "forbidden path: " + state.string());
}

TEST_F(PathPersistence, EveryAdditionRewritesTheWholeSet) {
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    const auto novel = normalize_path((m_home / "work/novel.json").string()).value().string();
    const auto other = normalize_path((m_home / "work/other.json").string()).value().string();
    run.checker->files().add_allowed_file(novel);
    run.checker->files().add_allowed_file(other);
    const auto saved = nlohmann::json::parse(read_text(run.persistence->state_file()));
    EXPECT_EQ(saved["allowed"], nlohmann::json::array({novel, other}));
}

TEST_F(PathPersistence, AMissingStateFileIsAFirstStartAndACorruptOneIsReported) {
    {
        shell_run run(m_home.path());
        EXPECT_TRUE(run.persistence->start().ok());
    }
    write_text(m_home / "data" / k_identifier / "permitted-paths.json", "{\"allowed\": [");
    shell_run run(m_home.path());
    const auto started = run.persistence->start();
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.message().find("permitted-paths.json is not valid JSON"), std::string::npos);
    // The next pick is still recorded, replacing the unreadable file.
    const auto novel = normalize_path((m_home / "work/novel.json").string()).value();
    run.checker->files().add_allowed_file(novel);
    shell_run later(m_home.path());
    ASSERT_TRUE(later.persistence->start().ok());
    EXPECT_TRUE(later.checker->check_path(novel.string()).ok());
}

TEST_F(PathPersistence, ARestoredPathThatBecameALinkDoesNotLeadElsewhere) {
    const fs::path picked = m_home / "work/novel.json";
    {
        shell_run run(m_home.path());
        ASSERT_TRUE(run.persistence->start().ok());
        run.checker->files().add_allowed_file(normalize_path(picked.string()).value());
    }
    write_text(m_home / "secret.txt", "secret");
    fs::remove(picked);
    fs::create_symlink(m_home / "secret.txt", picked);
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    EXPECT_FALSE(run.checker->check_path(picked.string()).ok());
    EXPECT_FALSE(run.checker->check_path((m_home / "secret.txt").string()).ok());
}

TEST(UserFolders, FollowTheXdgVariablesAndFallBackToHome) {
    const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/writer", 1);
    const auto folders = user_folders_for("org.example.app");
    EXPECT_EQ(folders.local_data, fs::path("/x/data/org.example.app"));
    EXPECT_EQ(folders.config, fs::path("/home/writer/.config/org.example.app"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
}  // namespace tolvane
