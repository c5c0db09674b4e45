#include "app/application.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>

#include "app/core_operations.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/operation_registry.hpp"
#include "bridge/router.hpp"
#include "bridge/worker_pool.hpp"
#include "services/shell_wiring.hpp"

namespace tolvane {

namespace embedded {
extern const unsigned char shell_bridge_js[];
extern const std::size_t shell_bridge_js_size;
}  // namespace embedded

std::string page_bridge_script(const app_context& ctx, bool after_page_lost) {
    const nlohmann::json config{{"windowLabel", ctx.config.window.label},
                                {"webviewLabel", ctx.config.window.label},
                                {"ipcBase", "tolvane-ipc://localhost/"},
                                {"pageRestarted", after_page_lost}};
    std::string script = "(function () {\n";
    script.append(reinterpret_cast<const char*>(embedded::shell_bridge_js), embedded::shell_bridge_js_size);
    script += "\ninstallShellBridge(window, " + config.dump() + ");\n})();\n";
    return script;
}

namespace {

constexpr unsigned worker_threads = 4;
// streams and dialogs may each hold a thread for minutes; the pool grows up to this many
constexpr unsigned max_worker_threads = 64;
constexpr unsigned asset_threads = 2;

struct core_parts {
    bridge::operation_registry registry;
    bridge::event_hub events;
    bridge::worker_pool workers{worker_threads, max_worker_threads};
    // the page's own files have threads of their own, so that a long operation (a dialog the
    // writer keeps open, a download) never holds up loading the page
    bridge::worker_pool asset_workers{asset_threads};
    std::optional<bridge::router> router;
};

}  // namespace

result<void> app_builder::build_and_run(const app_context& ctx, platform::platform_host& host) {
    // Core first: the message channel and the shell's own operations.
    auto core = std::make_unique<core_parts>();
    bridge::operation_registry& registry = core->registry;
    bridge::event_hub& events = core->events;
    bridge::worker_pool& workers = core->workers;
    bridge::worker_pool& asset_workers = core->asset_workers;
    std::shared_ptr<const bridge::permission_checker> checker = ctx.permissions;
    if (!checker) {
        checker = std::make_shared<bridge::fixed_list_checker>(core_operation_names(), registry);
    }
    core->router.emplace(registry, checker, workers, host.dispatcher());
    bridge::router& router = *core->router;

    std::unique_ptr<platform::window_host> window;
    const auto find_window = [&window](const std::string& label) -> platform::window_host* {
        return window && window->label() == label ? window.get() : nullptr;
    };
    register_core_operations(registry, {ctx.config.version, host.dispatcher(), events, find_window});
    register_protected_key_store(registry, ctx.config.identifier);
    register_google_sign_in(registry, ctx.config.google_sign_in);

    // Then the registered services, in list order; the first failure stops the build.
    service_context sctx{ctx, registry, m_services, host.dispatcher(),
                         [&window] { return window.get(); }};
    if (auto r = m_services.initialise_all(sctx); !r) {
        return r;
    }
    m_services.fix();

    auto created = host.create_window(
        {ctx, router, page_bridge_script(ctx), page_bridge_script(ctx, true), asset_workers, host.dispatcher()});
    if (!created) {
        return fail("the window could not be created: " + created.message());
    }
    window = std::move(created.value());
    window->set_close_request_handler([&events, &router, label = window->label()] {
        const auto subscribed = events.listeners(bridge::close_requested_event, label);
        for (const auto& s : subscribed) {
            router.emit(s.callback_id, {{"event", s.event}, {"id", s.id}, {"payload", nullptr}});
        }
        return !subscribed.empty();
    });
    // a new document has none of the old one's subscriptions or callbacks
    window->set_page_change_handler([&events, &router] {
        events.clear();
        router.page_changed();
    });
    // The shell-open operation decides and opens, under the same URL rule as the page's own links.
    window->set_outside_navigation_handler([&router, label = window->label()](const std::string& url) {
        bridge::call c;
        c.operation = "shell|open";
        c.args = {{"path", url}};
        c.origin = {label, label, bridge::page_kind::local};
        router.dispatch(std::move(c), [url](bridge::reply r) {
            if (!r.ok) {
                std::cerr << "[Navigation] " << url << " could not be opened outside: " << r.error << '\n';
            }
        });
    });
    router.set_page_sink([&window](const std::string& script) {
        if (window) {
            window->run_page_script(script);
        }
    });

    auto ran = host.run_event_loop();
    router.set_page_sink({});
    window.reset();
    if (workers.pending() + asset_workers.pending() > 0) {
        // An operation still runs (a download, say). The window is gone and the process is ending;
        // waiting for it would keep a process without a window alive, so it is left to the exit.
        static_cast<void>(core.release());
    }
    return ran;
}

}  // namespace tolvane
