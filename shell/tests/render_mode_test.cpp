/*
 * Checks how the choice between CPU and GPU drawing follows from a device folder and the process
 * environment. The tests fake the folder with DriDir or name one that does not exist, call
 * prefer_cpu_rendering_without_gpu, and read back the variables it sets or leaves. Those variables
 * belong to the whole process, so the RenderMode fixture clears them around each test and the
 * loops clear them again between rows. The last test covers the separate GL start, whose driver
 * lists it cleans up itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gtk/render_mode.hpp"

namespace tolvane::platform::gtk {
namespace {

namespace fs = std::filesystem;

// Holds a folder of fake device entries for as long as it lives. The name carries the process id,
// so test processes running at once do not share it, but two objects in one process would.
struct DriDir {
    fs::path path = fs::temp_directory_path() / ("tolvane-dri-" + std::to_string(::getpid()));
    explicit DriDir(const std::vector<std::string>& entries) {
        fs::remove_all(path);
        fs::create_directories(path);
        for (const auto& name : entries) {
            // Ordinary files with one newline, not device nodes: the expectations below hold only
            // if entries are judged by name.
            std::ofstream(path / name).put('\n');
        }
    }
    ~DriDir() { fs::remove_all(path); }
};

const char* const rendering_variables[] = {"GDK_GL", "WEBKIT_DISABLE_COMPOSITING_MODE",
                                           "WEBKIT_DISABLE_DMABUF_RENDERER"};
// what a user sets to have the GL compositor or GPU buffers
const char* const forcing_variables[] = {"WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_FORCE_DMABUF_RENDERER"};

// Tells a variable that is unset from one set to an empty value, and gives the comparisons a
// string where getenv gives null.
std::string env_or_unset(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

struct RenderMode : ::testing::Test {
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        for (const char* name : rendering_variables) {
            unsetenv(name);
        }
        for (const char* name : forcing_variables) {
            unsetenv(name);
        }
    }
};

TEST_F(RenderMode, PaintsOnTheCpuOnlyWhereNoRenderNodeExists) {
    struct Case {
        std::vector<std::string> entries;
        bool render_node;
    } cases[] = {
        {{}, false},
        {{"card0"}, false},  // a display controller alone renders nothing
        {{"card0", "renderD128"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.empty() ? "empty" : c.entries.back());
        // The previous row may have switched CPU drawing on, and a variable already set would make
        // the next call leave everything alone.
        clear();
        DriDir dri(c.entries);
        EXPECT_EQ(has_render_node(dri.path), c.render_node);
        EXPECT_EQ(prefer_cpu_rendering_without_gpu(dri.path), !c.render_node);
        EXPECT_EQ(env_or_unset("GDK_GL"), c.render_node ? "(unset)" : "disable");
        EXPECT_EQ(env_or_unset("WEBKIT_DISABLE_COMPOSITING_MODE"), c.render_node ? "(unset)" : "1");
        EXPECT_EQ(env_or_unset("WEBKIT_DISABLE_DMABUF_RENDERER"), c.render_node ? "(unset)" : "1");
    }
}

TEST_F(RenderMode, AMissingDeviceFolderMeansNoGpu) {
    const fs::path missing = fs::temp_directory_path() / "tolvane-no-such-dri";
    EXPECT_FALSE(has_render_node(missing));
    EXPECT_TRUE(prefer_cpu_rendering_without_gpu(missing));
    EXPECT_EQ(env_or_unset("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
}

TEST_F(RenderMode, AnyOfTheUsersOwnSettingsLeavesTheDrawingToThem) {
    const fs::path missing = fs::temp_directory_path() / "tolvane-no-such-dri";
    for (const char* own : rendering_variables) {
        SCOPED_TRACE(own);
        clear();
        // The value is "0", not "1": that the variable is set at all is what counts.
        setenv(own, "0", 1);
        EXPECT_FALSE(prefer_cpu_rendering_without_gpu(missing));
        for (const char* name : rendering_variables) {
            // Comparing pointers is enough, as own and name come from the same array. With GDK_GL
            // as own, it keeps "0" and the two others must stay unset, so nothing is filled in
            // beside it.
            EXPECT_EQ(env_or_unset(name), name == own ? "0" : "(unset)") << name;
        }
    }
}

TEST_F(RenderMode, AUserWhoForcesTheGlCompositorOrGpuBuffersKeepsIt) {
    const fs::path missing = fs::temp_directory_path() / "tolvane-no-such-dri";
    for (const char* own : forcing_variables) {
        SCOPED_TRACE(own);
        clear();
        setenv(own, "1", 1);
        EXPECT_FALSE(prefer_cpu_rendering_without_gpu(missing));
        for (const char* name : rendering_variables) {
            EXPECT_EQ(env_or_unset(name), "(unset)") << name;
        }
        EXPECT_EQ(env_or_unset(own), "1");
    }
}

// The web process is started later with the shell's environment and aborts without a GL driver:
// the window's own start without one must leave the environment as it found it.
TEST_F(RenderMode, TheWindowsGlStartWithoutADriverLeavesTheEnvironmentAsItWas) {
    const char* const driver_lists[] = {"__EGL_VENDOR_LIBRARY_FILENAMES", "__EGL_VENDOR_LIBRARY_DIRS"};
    struct Case {
        const char* users_own;  // a driver list the user set, or null
        bool done;
    } cases[] = {{nullptr, true}, {"__EGL_VENDOR_LIBRARY_FILENAMES", false}, {"__EGL_VENDOR_LIBRARY_DIRS", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.users_own != nullptr ? c.users_own : "none");
        // clear() does not cover these two, so each row removes what the row before it set.
        for (const char* name : driver_lists) {
            unsetenv(name);
        }
        if (c.users_own != nullptr) {
            setenv(c.users_own, "/opt/gl/vendor.json", 1);
        }
        EXPECT_EQ(start_gl_without_driver_in_this_process(), c.done);
        for (const char* name : driver_lists) {
            // Compared as text, because users_own points at a literal of its own and not into
            // driver_lists.
            const bool own = c.users_own != nullptr && std::string(name) == c.users_own;
            EXPECT_EQ(env_or_unset(name), own ? "/opt/gl/vendor.json" : "(unset)") << name;
        }
    }
    for (const char* name : driver_lists) {
        unsetenv(name);
    }
}

}  // namespace
}  // namespace tolvane::platform::gtk
