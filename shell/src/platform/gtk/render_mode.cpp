#include "platform/gtk/render_mode.hpp"

#include <EGL/egl.h>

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

namespace {

// Without a render node every GL context is Mesa's software rasteriser: a GL compositor in the web
// process then paints each frame twice on the CPU, through llvmpipe, whose threads crashed it. Like
// Chromium without a GPU, the page is painted on the CPU straight into shared memory instead.
const std::pair<const char*, const char*> cpu_rendering[] = {
    // GTK's own GL (its visual probe, and the context WebKit asks it for); without it WebKit also
    // turns its hardware acceleration off
    {"GDK_GL", "disable"},
    // the web process paints without its GL compositor
    {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
    // frames come as shared memory, not as GPU buffers the window's process would import with EGL
    {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
};

// The user's own choices that the settings above would contradict: asking for the GL compositor
// or for GPU buffers leaves the drawing to them as well.
const char* const users_drawing_choices[] = {"WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_FORCE_DMABUF_RENDERER"};

// libglvnd's list of GL driver files, read once, when the process first asks its GL library anything
constexpr const char* gl_driver_files = "__EGL_VENDOR_LIBRARY_FILENAMES";
const char* const users_gl_drivers[] = {gl_driver_files, "__EGL_VENDOR_LIBRARY_DIRS"};

}  // namespace

bool prefer_cpu_rendering_without_gpu(const std::filesystem::path& dri_dir) {
    if (has_render_node(dri_dir)) {
        return false;
    }
    for (const auto& [name, value] : cpu_rendering) {
        (void)value;
        if (std::getenv(name) != nullptr) {
            return false;
        }
    }
    for (const char* name : users_drawing_choices) {
        if (std::getenv(name) != nullptr) {
            return false;
        }
    }
    for (const auto& [name, value] : cpu_rendering) {
        setenv(name, value, 0);
    }
    return true;
}

bool start_gl_without_driver_in_this_process() {
    for (const char* name : users_gl_drivers) {
        if (std::getenv(name) != nullptr) {
            return false;
        }
    }
    setenv(gl_driver_files, "", 1);
    // the client extensions are the drivers' own: asking for them makes the library read its list
    (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    unsetenv(gl_driver_files);
    return true;
}

}  // namespace tolvane::platform::gtk
