/*
 * Checks that a save replaces a file as a whole or leaves it as it was, and that a later save
 * clears what a killed one left. Each test works in its own temp_folder, goes through
 * write_file_atomically or read_whole_file, and then looks at the result, the permissions or the
 * folder listing. Failure part-way through a write is brought about in forked children under a
 * file-size limit, so the limit and its signal never reach the test process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "services/atomic_write.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::temp_folder;
using testing::write_text;

// Hidden files are listed too, which is how leftover temporary files come to light. Sorted,
// because directory_iterator promises no order.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, CreatesOrReplacesTheWholeFileAndLeavesNothingBeside) {
    temp_folder folder;
    const fs::path target = folder / "project.json";
    ASSERT_TRUE(write_file_atomically(target, std::string("first version, rather long")).ok());
    EXPECT_EQ(read_text(target), "first version, rather long");
    // The second text is shorter, 5 characters after 26, so writing over the old file without
    // cutting it would leave a tail of the first.
    ASSERT_TRUE(write_file_atomically(target, std::string("short")).ok());
    EXPECT_EQ(read_text(target), "short");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"project.json"});
}

TEST(AtomicWrite, KeepsBinaryBytesAsTheyAre) {
    temp_folder folder;
    // Zero bytes, one of them last, and the line-end bytes 0x0a and 0x0d would show up a writer
    // that stops at NUL or translates text.
    const std::vector<std::uint8_t> bytes = {0x00, 0xff, 0x0a, 0x0d, 0x80, 0x00};
    ASSERT_TRUE(write_file_atomically(folder / "image.bin", bytes).ok());
    const auto back = read_whole_file(folder / "image.bin");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), bytes);
}

TEST(AtomicWrite, KeepsThePermissionsOfTheReplacedFile) {
    temp_folder folder;
    const fs::path target = folder / "notes.txt";
    write_text(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_atomically(target, std::string("new")).ok());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    temp_folder folder;
    const fs::path target = folder / "project.json";
    write_text(target, "the old content");

    // A file-size limit makes the write itself fail part-way, as a full disk would.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Of the 4096 bytes only 8 fit. With SIGXFSZ ignored the write then returns an error
        // instead of ending the process, so the child can look at the message. It reports through
        // its exit status, since a failed expectation in the child would not reach the parent.
        rlimit limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto written = write_file_atomically(target, std::string(4096, 'n'));
        ::_exit(!written.ok() && written.message().find("cannot write") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed with its reason";
    EXPECT_EQ(read_text(target), "the old content");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"project.json"});
}

TEST(AtomicWrite, FailsWithTheReasonWhenTheFolderDoesNotExist) {
    temp_folder folder;
    const auto written = write_file_atomically(folder / "missing/project.json", std::string("x"));
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.message().find("No such file or directory"), std::string::npos) << written.message();
}

TEST(AtomicWrite, SavesANameNearTheLengthLimitOfTheFileSystem) {
    temp_folder folder;
    for (const std::size_t length : {200u, 250u, 255u}) {
        // The suffix has 6 characters, so the name comes out at exactly length. At 255, the usual
        // limit for one name, a temporary name made by adding to the target's name would no longer
        // fit.
        const std::string name = std::string(length - 6, 'n') + ".tolva";
        const fs::path target = folder / name;
        const auto written = write_file_atomically(target, std::string("chapter"));
        ASSERT_TRUE(written.ok()) << length << ": " << written.message();
        EXPECT_EQ(read_text(target), "chapter");
    }
    EXPECT_EQ(names_in(folder.path()).size(), 3u);
}

TEST(AtomicWrite, RefusesAFileWithoutWritePermissionAndKeepsIt) {
    temp_folder folder;
    const fs::path target = folder / "finished.tolva";
    for (const mode_t mode : {0444, 0400, 0555}) {
        // Fills the file anew for each mode; the chmod to 0644 at the end of the loop makes it
        // writable again for this.
        write_text(target, "the final draft");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        const auto written = write_file_atomically(target, std::string("an accident"));
        ASSERT_FALSE(written.ok()) << std::oct << mode;
        // Renaming over a file needs write permission on the folder, not on the file, so the
        // refusal has to come from a check of its own.
        EXPECT_EQ(written.message(), "cannot save " + target.string() + ": the file is read-only");
        EXPECT_EQ(read_text(target), "the final draft");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"finished.tolva"});
        ::chmod(target.c_str(), 0644);
    }
}

// A save killed while it writes leaves its temporary file; the next save in that folder removes
// it, and leaves alone what a running save holds and what is not ours.
TEST(AtomicWrite, TheNextSaveRemovesTheLeftoversOfKilledSaves) {
    temp_folder folder;
    const fs::path target = folder / "novel.tolva";
    write_text(target, "version one");

    for (int kill = 0; kill < 3; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // the file-size limit kills the process part-way through the write, as a kill would
            rlimit limit{512, 512};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // SIGXFSZ keeps its default action here, so no clean-up code runs once 512 of the
            // 65536 bytes are written. A save that came back would reach _exit(0), which the
            // WIFSIGNALED check below reports.
            static_cast<void>(write_file_atomically(target, std::string(64 * 1024, 'k')));
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save should have been killed";
    }
    // That the files of the earlier kills are still there also shows that a save does not clear
    // leftovers before its own write.
    ASSERT_EQ(names_in(folder.path()).size(), 4u) << "three killed saves leave three temporary files";

    struct kept_file {
        std::string name;
        bool locked;
        bool stays;
    };
    // Six letters or digits between .tolvane- and .tmp make a name that may be removed;
    // .tolvane-abc.tmp has three and stays. The older form needs the saved file's own name in
    // front and nothing behind: .novel.tolva.Ab12Cd goes, the same with .bak stays.
    const std::vector<kept_file> others = {
        {".tolvane-a1B2c3.tmp", true, true},    // a save of another window still running
        {".tolvane-zzzzzz.tmp", false, false},  // left over
        {".tolvane-abc.tmp", false, true},      // not a name this program makes
        {".novel.tolva.Ab12Cd", false, false},  // left over by an earlier version saving this file
        {".novel.tolva.Ab12Cd.bak", false, true},
        {".other.tolva.Ab12Cd", false, true},   // another file's, removed when that one is saved
        {".novel.tolva.swp", false, true},
        {"notes.tmp", false, true},
    };
    // Owns the descriptors, so the locks last until the test ends. flock belongs to the open file,
    // not the process, so a second open of the same file meets the lock even within this process.
    std::vector<std::unique_ptr<int, void (*)(int*)>> held;
    for (const auto& other : others) {
        write_text(folder / other.name, "partial");
        if (other.locked) {
            auto* fd = new int(::open((folder / other.name).c_str(), O_RDONLY));
            ASSERT_EQ(::flock(*fd, LOCK_EX), 0);
            held.emplace_back(fd, [](int* p) {
                ::close(*p);
                delete p;
            });
        }
    }

    ASSERT_TRUE(write_file_atomically(target, std::string("version two")).ok());
    EXPECT_EQ(read_text(target), "version two");
    std::vector<std::string> expected = {"novel.tolva"};
    for (const auto& other : others) {
        if (other.stays) {
            expected.push_back(other.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
}

TEST(AtomicWrite, ReadingAMissingFileFails) {
    temp_folder folder;
    EXPECT_FALSE(read_whole_file(folder / "absent").ok());
}

}  // namespace
}  // namespace tolvane
