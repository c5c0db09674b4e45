#pragma once
// How the window and its web view draw on a machine without a GPU.
#include <filesystem>

namespace tolvane::platform::gtk {

/** Whether `dri_dir` (normally /dev/dri) holds a GPU render node. */
bool has_render_node(const std::filesystem::path& dri_dir);

/**
 * Where `dri_dir` holds no render node: sets the environment that keeps software GL out of the
 * window's process, so that the web view paints on the CPU. Runs before the display is opened
 * and before any other thread starts. A value the user already set is kept.
 */
void prefer_cpu_rendering_without_gpu(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace tolvane::platform::gtk
