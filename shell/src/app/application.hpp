// The application builder: services, then the build (core, services in order, the window), then the loop.
#pragma once

#include <memory>
#include <string>

#include "app/app_context.hpp"
#include "app/result.hpp"
#include "app/service_list.hpp"
#include "platform/platform_host.hpp"

namespace tolvane {

// The injected script with the page's labels filled in; `after_page_lost` tells the page that it
// was loaded again because the previous one ended.
std::string page_bridge_script(const app_context& ctx, bool after_page_lost = false);

class app_builder {
public:
    // Main thread, before the build.
    service_list& services() noexcept { return m_services; }

    // Main thread: builds the application on the platform and runs it until its window closes.
    result<void> build_and_run(const app_context& ctx, platform::platform_host& host);

private:
    service_list m_services;
};

}  // namespace tolvane
