// The windowing system as the application sees it: one window with its web view, and the event loop.
#pragma once

#include <memory>
#include <string>

#include "app/app_context.hpp"
#include "app/result.hpp"
#include "bridge/router.hpp"
#include "platform/ui_dispatcher.hpp"
#include "platform/window_host.hpp"

namespace tolvane::platform {

struct window_request {
    const app_context& context;
    bridge::router& router;
    std::string bridge_script;  // placed in every page before its own scripts
    std::string restarted_bridge_script;  // the same, for the page loaded again after its process ended
    bridge::worker_pool& workers;  // pages' files are decompressed here, off the UI thread
    ui_dispatcher& ui;
};

class platform_host {
public:
    platform_host() = default;
    virtual ~platform_host() = default;
    platform_host(const platform_host&) = delete;
    platform_host& operator=(const platform_host&) = delete;

    // UI thread.
    virtual ui_dispatcher& dispatcher() = 0;
    virtual result<std::unique_ptr<window_host>> create_window(const window_request& request) = 0;
    // Runs until the last window has closed.
    virtual result<void> run_event_loop() = 0;
};

}  // namespace tolvane::platform
