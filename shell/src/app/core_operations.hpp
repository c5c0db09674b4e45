// The shell's own operations: the application version, the window, event subscriptions.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "bridge/event_hub.hpp"
#include "bridge/operation_registry.hpp"
#include "platform/ui_dispatcher.hpp"
#include "platform/window_host.hpp"

namespace tolvane {

struct app_context;

namespace op {
inline constexpr const char* app_version = "app|version";
inline constexpr const char* window_start_dragging = "window|start_dragging";
inline constexpr const char* window_toggle_maximize = "window|toggle_maximize";
inline constexpr const char* window_close = "window|close";
inline constexpr const char* window_destroy = "window|destroy";
inline constexpr const char* event_listen = "event|listen";
inline constexpr const char* event_unlisten = "event|unlisten";
}  // namespace op

// The names above, which the router allows until the full permission set is wired in.
std::set<std::string, std::less<>> core_operation_names();

struct core_operation_deps {
    std::string version;
    platform::ui_dispatcher& ui;
    bridge::event_hub& events;
    // UI thread: the window of that label, or null.
    std::function<platform::window_host*(const std::string& label)> window;
};

void register_core_operations(bridge::operation_registry& registry, core_operation_deps deps);

}  // namespace tolvane
