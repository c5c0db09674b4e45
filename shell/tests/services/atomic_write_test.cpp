#include <gtest/gtest.h>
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
    ASSERT_TRUE(write_file_atomically(target, std::string("short")).ok());
    EXPECT_EQ(read_text(target), "short");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"project.json"});
}

TEST(AtomicWrite, KeepsBinaryBytesAsTheyAre) {
    temp_folder folder;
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

TEST(AtomicWrite, ReadingAMissingFileFails) {
    temp_folder folder;
    EXPECT_FALSE(read_whole_file(folder / "absent").ok());
}

}  // namespace
}  // namespace tolvane
