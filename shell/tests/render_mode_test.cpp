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

struct DriDir {
    fs::path path = fs::temp_directory_path() / ("tolvane-dri-" + std::to_string(::getpid()));
    explicit DriDir(const std::vector<std::string>& entries) {
        fs::remove_all(path);
        fs::create_directories(path);
        for (const auto& name : entries) {
            std::ofstream(path / name).put('\n');
        }
    }
    ~DriDir() { fs::remove_all(path); }
};

const char* const rendering_variables[] = {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"};

std::string env_or_unset(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

TEST(RenderMode, SoftwareGlIsKeptOutOnlyWhereNoRenderNodeExists) {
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
        for (const char* name : rendering_variables) {
            unsetenv(name);
        }
        DriDir dri(c.entries);
        EXPECT_EQ(has_render_node(dri.path), c.render_node);
        prefer_cpu_rendering_without_gpu(dri.path);
        EXPECT_EQ(env_or_unset("GDK_GL"), c.render_node ? "(unset)" : "disable");
        EXPECT_EQ(env_or_unset("WEBKIT_DISABLE_DMABUF_RENDERER"), c.render_node ? "(unset)" : "1");
        EXPECT_EQ(env_or_unset("WEBKIT_WEB_RENDER_DEVICE_FILE"), c.render_node ? "(unset)" : "/dev/null");
    }
    for (const char* name : rendering_variables) {
        unsetenv(name);
    }
}

TEST(RenderMode, AMissingDeviceFolderMeansNoGpuAndTheUsersOwnChoiceStays) {
    const fs::path missing = fs::temp_directory_path() / "tolvane-no-such-dri";
    EXPECT_FALSE(has_render_node(missing));
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "0", 1);
    prefer_cpu_rendering_without_gpu(missing);
    EXPECT_EQ(env_or_unset("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
    for (const char* name : rendering_variables) {
        unsetenv(name);
    }
}

}  // namespace
}  // namespace tolvane::platform::gtk
