/*
 * Checks that files a user picked stay permitted after a restart and that nothing else becomes
 * permitted with them. Each shell_run builds the folders, the permission authority and its
 * persistence over one temporary home; start() loads the saved state, additions to
 * checker->files() are saved as they are made, and check_path() shows the result. Building another
 * shell_run on the same home plays a restart or a second window. The folders come from environment
 * variables, which are shared by the whole process, so the tests clear them afterwards. Path text
 * and the choice of user folders are tested separately.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "services/path_persistence.hpp"
#include "services/path_text.hpp"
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
        // Reads the environment, so both variables must be set before it. The folder found here
        // then decides the compiled permissions and the place of the state file.
        folders = user_folders_for(k_identifier);
        checker = std::make_unique<permission_authority>(permission_set::compiled(folders.local_data));
        persistence =
            std::make_unique<path_persistence>(checker->files(), path_persistence::state_file_in(folders.local_data));
    }
    user_folders folders;
    // Declared before the persistence, which is built on its files(). Members are destroyed in
    // reverse, so the persistence goes first.
    std::unique_ptr<permission_authority> checker;
    std::unique_ptr<path_persistence> persistence;
};

class PathPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        write_text(m_home / "work/novel.json", "{}");
        write_text(m_home / "work/other.json", "{}");
        // Every character here is legal in a file name, but brackets and star also have a meaning
        // in glob patterns.
        write_text(m_home / "work/odd[1]*.json", "{}");
    }
    // Keeps the variables from pointing into this test's home when later tests run.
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
        // Refused before the pick, so the permission seen after the restart can only come from the
        // pick.
        EXPECT_FALSE(first.checker->check_path(picked).ok());
        first.checker->files().add_allowed_file(normalize_path(picked).value());
        first.checker->files().add_allowed_file(normalize_path(odd).value());
        // add_allowed_file reports no outcome to this test, so a failed save would show only here.
        EXPECT_EQ(first.persistence->last_write_error(), "");
    }
    shell_run second(m_home.path());
    ASSERT_TRUE(second.persistence->start().ok());
    EXPECT_TRUE(second.checker->check_path(picked).ok());
    // The name must be restored literally. Read as a pattern, [1] stands for the single character
    // 1, so "odd[1]*.json" would not even match itself.
    EXPECT_TRUE(second.checker->check_path(odd).ok());
    // A pick permits that one file and not its neighbours in the folder.
    EXPECT_FALSE(second.checker->check_path((m_home / "work/other.json").string()).ok());
}

TEST_F(PathPersistence, TheStateFileLivesInTheIdentifiersFolderAndThePageCannotReachIt) {
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    // The addition makes the persistence write its file, which the test then looks for.
    run.checker->files().add_allowed_file(normalize_path((m_home / "work/novel.json").string()).value());
    const fs::path state = m_home / "data" / k_identifier / "permitted-paths.json";
    EXPECT_EQ(run.persistence->state_file(), state);
    ASSERT_TRUE(fs::exists(state));
    // A sibling in the same folder is permitted; the state file is not.
    EXPECT_TRUE(run.checker->check_path((m_home / "data" / k_identifier / "other.txt").string()).ok());
    // If the page could write this file, it could grant itself paths for the next start. The
    // refusal has to win over the permission for the folder around it.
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
    // Both paths are in the file after the second addition, in the order they were added.
    EXPECT_EQ(saved["allowed"], nlohmann::json::array({novel, other}));
}

TEST_F(PathPersistence, AMissingStateFileIsAFirstStartAndACorruptOneIsReported) {
    {
        shell_run run(m_home.path());
        EXPECT_TRUE(run.persistence->start().ok());
    }
    // JSON that breaks off in the middle, as a write cut short would leave it.
    write_text(m_home / "data" / k_identifier / "permitted-paths.json", "{\"allowed\": [");
    shell_run run(m_home.path());
    const auto started = run.persistence->start();
    // The failure is reported, but the run stays usable, as the pick below shows.
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.message().find("permitted-paths.json is not valid JSON"), std::string::npos);
    // The next pick is still recorded, replacing the unreadable file.
    const auto novel = normalize_path((m_home / "work/novel.json").string()).value();
    run.checker->files().add_allowed_file(novel);
    shell_run later(m_home.path());
    // A clean start proves that the pick replaced the broken text with valid JSON and did not add
    // to it.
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
    // The saved path now names a link to a file that was never picked. The check has to look at
    // where the path leads, so neither the link nor its target may pass.
    fs::create_symlink(m_home / "secret.txt", picked);
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    EXPECT_FALSE(run.checker->check_path(picked.string()).ok());
    EXPECT_FALSE(run.checker->check_path((m_home / "secret.txt").string()).ok());
}

TEST(PathText, PathsThatAreNotUtf8TravelAsFileAddressesAndComeBackByteForByte) {
    struct path_case {
        std::string bytes;
        std::string for_page;
    };
    // Valid UTF-8 passes unchanged, spaces included. Otherwise the whole path becomes a file
    // address: the lone Latin-1 byte E9 turns into %E9, and a percent sign into %25 so that
    // decoding is unambiguous. The last two cases, an encoded surrogate and an overlong slash,
    // have the shape of UTF-8 but are not valid in it.
    const std::vector<path_case> cases = {
        {"/home/w/novel.tolva", "/home/w/novel.tolva"},
        {"/home/w/Romän – Teil 1.tolva", "/home/w/Romän – Teil 1.tolva"},
        {"/home/w/caf\xe9.tolva", "file:///home/w/caf%E9.tolva"},
        {"/home/w/100% caf\xe9", "file:///home/w/100%25%20caf%E9"},
        {"/home/\xff\xfe/a\xc3", "file:///home/%FF%FE/a%C3"},
        {"/home/w/\xed\xa0\x80surrogate", "file:///home/w/%ED%A0%80surrogate"},
        {"/home/w/\xc0\xafoverlong", "file:///home/w/%C0%AFoverlong"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_for_page(c.bytes), c.for_page);
        const auto back = path_from_page(path_for_page(c.bytes));
        ASSERT_TRUE(back.ok()) << back.message();
        EXPECT_EQ(back.value(), c.bytes);
        // the page's answer is JSON text, which must not fail or change on the way
        EXPECT_EQ(nlohmann::json::parse(nlohmann::json(path_for_page(c.bytes)).dump()).get<std::string>(), c.for_page);
    }
    // The first has a host part where the path should begin with a slash, and the second has a
    // percent sign without two hex digits.
    for (const char* refused : {"file://relative/x", "file:///broken%zz"}) {
        EXPECT_FALSE(path_from_page(refused).ok()) << refused;
    }
}

TEST_F(PathPersistence, APickedNameThatIsNotUtf8IsKeptAndLaterPicksStillWork) {
    // The single byte E9 is é in Latin-1 and is not valid UTF-8 before a dot.
    const std::string latin1 = (m_home / "work/caf\xe9.tolva").string();
    const std::string after = (m_home / "work/novel.json").string();
    write_text(latin1, "{}");
    {
        shell_run run(m_home.path());
        ASSERT_TRUE(run.persistence->start().ok());
        ASSERT_TRUE(run.checker->files().grant_file(normalize_path(latin1).value()).ok());
        // Each save writes the whole set again, so a first name that could not be written as JSON
        // would make this second pick fail too.
        ASSERT_TRUE(run.checker->files().grant_file(normalize_path(after).value()).ok());
        EXPECT_EQ(run.persistence->last_write_error(), "");
        const auto saved = nlohmann::json::parse(read_text(run.persistence->state_file()));
        // JSON text has to be UTF-8, and nlohmann::json throws when it dumps other bytes, so the
        // file holds the same address form that the page gets.
        EXPECT_EQ(saved["allowed"][0], path_for_page(latin1));
    }
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    EXPECT_TRUE(run.checker->check_path(latin1).ok());
    EXPECT_TRUE(run.checker->check_path(after).ok());
}

TEST_F(PathPersistence, AGrantThatCannotBeRememberedIsNotMade) {
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    // the folder of the state file is taken by a file, so the state cannot be written
    fs::remove_all(run.folders.local_data);
    // With a plain file in the folder's place, neither the state file nor anything beside it can
    // be created.
    write_text(run.folders.local_data, "not a folder");
    const auto novel = normalize_path((m_home / "work/novel.json").string()).value();
    const auto granted = run.checker->files().grant_file(novel);
    ASSERT_FALSE(granted.ok());
    EXPECT_NE(granted.message().find("the picked file could not be remembered"), std::string::npos)
        << granted.message();
    // The grant must fail as a whole. If the file stayed permitted for this run only, the user
    // would lose access after a restart without having been told.
    EXPECT_FALSE(run.checker->check_path(novel.string()).ok());
    EXPECT_TRUE(run.checker->files().snapshot().allowed_files.empty());
}

TEST_F(PathPersistence, TwoCopiesOnOneHomeKeepEachOthersPicks) {
    const auto novel = normalize_path((m_home / "work/novel.json").string()).value();
    const auto other = normalize_path((m_home / "work/other.json").string()).value();
    const auto odd = normalize_path((m_home / "work/odd[1]*.json").string()).value();
    {
        // both start before either picks anything, as two windows opened one after the other
        shell_run first(m_home.path());
        // Both runs live in one process and set the variables to the same values, so they share
        // one state file while each keeps its own set in memory.
        shell_run second(m_home.path());
        ASSERT_TRUE(first.persistence->start().ok());
        ASSERT_TRUE(second.persistence->start().ok());
        ASSERT_TRUE(first.checker->files().grant_file(novel).ok());
        ASSERT_TRUE(second.checker->files().grant_file(other).ok());
        // The save that could lose a pick: the first run knows only novel and odd, so writing just
        // its own set would drop the other run's file. All three must be there at the next start.
        ASSERT_TRUE(first.checker->files().grant_file(odd).ok());
        // a window does not gain the other's picks while it runs
        EXPECT_FALSE(first.checker->check_path(other.string()).ok());
    }
    shell_run later(m_home.path());
    ASSERT_TRUE(later.persistence->start().ok());
    for (const auto& picked : {novel, other, odd}) {
        EXPECT_TRUE(later.checker->check_path(picked.string()).ok()) << picked;
    }
    // the lock beside the state file is no more the page's than the state file is
    const fs::path lock = later.persistence->state_file().string() + ".lock";
    // The lock file stays after the runs have ended, so its being there does not mean that anyone
    // holds it.
    EXPECT_TRUE(fs::exists(lock));
    EXPECT_EQ(later.checker->check_path(lock.string()).message(), "forbidden path: " + lock.string());
}

TEST_F(PathPersistence, AtStartTheLeftoversOfKilledSavesBesideThePickedFilesGo) {
    const fs::path picked = m_home / "work/novel.json";
    const fs::path elsewhere = m_home / "elsewhere";
    {
        shell_run run(m_home.path());
        ASSERT_TRUE(run.persistence->start().ok());
        ASSERT_TRUE(run.checker->files().grant_file(normalize_path(picked.string()).value()).ok());
    }
    // Each case says whether another holder has the file locked and whether it must survive the
    // cleaning.
    struct leftover {
        fs::path path;
        bool locked;
        bool stays;
    };
    const std::vector<leftover> files = {
        {m_home / "work/.tolvane-k1ll3d.tmp", false, false},
        {m_home / "work/.tolvane-Runn1n.tmp", true, true},  // a save of another window still running
        {m_home / "work/.novel.json.Ab12Cd", false, false},  // an earlier version's, of this file
        {m_home / "work/notes.tmp", false, true},
        {elsewhere / ".tolvane-n0tm1n.tmp", false, true},  // beside no picked file
    };
    // The descriptors stay open during the cleaning, because closing one would release its lock.
    std::vector<int> held;
    for (const auto& f : files) {
        write_text(f.path, std::string(4096, 'p'));
        if (f.locked) {
            held.push_back(::open(f.path.c_str(), O_RDONLY | O_CLOEXEC));
            // A flock belongs to the open file and not to the process, so it also holds against a
            // second open of the same file here. That lets one process play the other window.
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        }
    }
    shell_run run(m_home.path());
    ASSERT_TRUE(run.persistence->start().ok());
    // The permitted files decide which folders are searched, so the leftover in the elsewhere
    // folder stays although its name has the same form.
    path_persistence::remove_leftover_saves(run.checker->files().snapshot().allowed_files);
    for (const auto& f : files) {
        // The unlocked .tolvane- file goes and the locked one stays, so name and lock both count.
        // The plain notes.tmp shows that the ending alone is not enough.
        EXPECT_EQ(fs::exists(f.path), f.stays) << f.path;
    }
    EXPECT_TRUE(fs::exists(picked));
    for (const int fd : held) {
        ::close(fd);
    }
}

TEST(UserFolders, FollowTheXdgVariablesAndFallBackToHome) {
    // Copied into a string, because the pointer from getenv need not stay valid once setenv
    // changes the variable.
    const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/writer", 1);
    const auto folders = user_folders_for("org.example.app");
    EXPECT_EQ(folders.local_data, fs::path("/x/data/org.example.app"));
    // The XDG rules accept only absolute paths, so the relative value is ignored and the folder
    // falls back to .config under HOME. The data folder above uses its variable as given.
    EXPECT_EQ(folders.config, fs::path("/home/writer/.config/org.example.app"));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
}  // namespace tolvane
