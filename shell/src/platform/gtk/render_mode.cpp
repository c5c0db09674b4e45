#include "platform/gtk/render_mode.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace tolvane::platform::gtk {

bool has_render_node(const std::filesystem::path& dri_dir) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind("renderD", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Without a render node every GL context is software emulation (Mesa's llvmpipe). Loading it
// for GDK's visual probe and for WebKit's device query cost the window's process about 150 ms
// before the page's first request and some 20 MiB, for nothing the page shows: the web view
// paints on the CPU into shared memory instead, as Chromium falls back to software without a GPU.
void prefer_cpu_rendering_without_gpu(const std::filesystem::path& dri_dir) {
    if (has_render_node(dri_dir)) {
        return;
    }
    const std::pair<const char*, const char*> settings[] = {
        {"GDK_GL", "disable"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        // WebKit opens an EGL display only to ask for the render node, unless it is told one;
        // the empty device tells it there is none
        {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"},
    };
    for (const auto& [name, value] : settings) {
        setenv(name, value, 0);
    }
}

}  // namespace tolvane::platform::gtk
