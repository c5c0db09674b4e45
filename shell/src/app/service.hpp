// A shell service: a unique name and one initialisation step, run once at build time in list order.
#pragma once

#include <functional>
#include <string>

#include "app/result.hpp"

namespace tolvane {

struct app_context;
class service_list;

namespace bridge {
class operation_registry;
}
namespace platform {
class ui_dispatcher;
class window_host;
}  // namespace platform

// What a service may reach while it initialises. Runs on the main thread.
struct service_context {
    const app_context& context;
    bridge::operation_registry& operations;
    service_list& services;
    platform::ui_dispatcher& ui;
    // The main window once it exists (null during initialisation); call on the UI thread.
    std::function<platform::window_host*()> main_window;
};

class service {
public:
    service() = default;
    virtual ~service() = default;
    service(const service&) = delete;
    service& operator=(const service&) = delete;

    [[nodiscard]] virtual std::string name() const = 0;
    virtual result<void> initialise(service_context& ctx) = 0;
};

}  // namespace tolvane
