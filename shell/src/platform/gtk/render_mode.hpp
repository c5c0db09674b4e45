#pragma once
// How the window and its web view draw on a machine without a GPU.
#include <filesystem>

namespace tolvane::platform::gtk {

/** Whether `dri_dir` (normally /dev/dri) holds a GPU render node (renderD*). */
bool has_render_node(const std::filesystem::path& dri_dir);

/**
 * Where `dri_dir` holds no render node: sets the environment under which GTK and WebKit paint on
 * the CPU, so that neither the window's process nor the web process runs a software GL context.
 * Runs before the display is opened and before any other thread starts. Where the user set any of
 * these variables, the drawing is theirs to choose and nothing is set. Returns whether it set them.
 */
bool prefer_cpu_rendering_without_gpu(const std::filesystem::path& dri_dir = "/dev/dri");

/**
 * Once the window paints on the CPU: starts this process's GL library with no driver to offer, so
 * that WebKit's question for a render node does not load Mesa's software driver (and LLVM with it)
 * into the window's process. The environment is left as it was, for the web process started later,
 * which needs the driver. Nothing is done where the user names GL drivers of their own. Runs where
 * prefer_cpu_rendering_without_gpu does, after it. Returns whether it was done.
 */
bool start_gl_without_driver_in_this_process();

}  // namespace tolvane::platform::gtk
