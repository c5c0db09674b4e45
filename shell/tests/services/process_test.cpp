/*
 * Starts real programs to test detached launching, and checks what the process knows about itself.
 * The started shell reports through a file, because a detached program hands nothing back to the
 * test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

using testing::read_text;
using testing::temp_folder;

TEST(SpawnDetached, StartsTheProgramWithItsArgumentsAndOnlyTheStandardStreams) {
    temp_folder folder;
    const auto out = folder / "fds";
    // Open without close-on-exec, as a library might leave one.
    const int leaked = ::open((folder / "held").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(leaked, 3);
    // The shell lists its own descriptors, then adds its $0 and $1. It writes to a .tmp name and
    // renames it, so the loop below cannot read a half-written file.
    const auto started = platform::spawn_detached(
        "/bin/sh", {"sh", "-c", "ls /proc/$$/fd > \"$1.tmp\"; echo \"$0 $1\" >> \"$1.tmp\"; mv \"$1.tmp\" \"$1\"",
                    "spawned", out.string()});
    ::close(leaked);
    ASSERT_TRUE(started.ok()) << started.message();
    // Waits at most 100 times 50 ms, about five seconds.
    for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string listing = read_text(out);
    ASSERT_FALSE(listing.empty());
    // The newlines on both sides keep descriptor 3 from being found inside 13.
    EXPECT_EQ(listing.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("spawned " + out.string()), std::string::npos) << listing;
}

TEST(SpawnDetached, ReportsAProgramThatCannotStart) {
    const auto started = platform::spawn_detached("/nonexistent/tolvane", {"tolvane"});
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.message().find("cannot start /nonexistent/tolvane"), std::string::npos);
}

TEST(ProcessFacts, KnowTheExecutableAndItsArguments) {
    // Ties the test to the name of the built test binary.
    EXPECT_EQ(platform::executable_path().filename(), "tolvane_service_tests");
    ASSERT_FALSE(platform::start_arguments().empty());
    EXPECT_NE(platform::start_arguments().front().find("tolvane_service_tests"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
