// The GTK platform behind the application: its dispatcher, the window, the main loop.
#include <gtk/gtk.h>

#include "app/run_app.hpp"
#include "app/startup_trace.hpp"
#include "app/startup_thread.hpp"
#include "platform/gtk/gtk_dispatcher.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace tolvane {

namespace platform::gtk {

class gtk_host final : public platform_host {
public:
    ui_dispatcher& dispatcher() override { return m_dispatcher; }

    result<std::unique_ptr<window_host>> create_window(const window_request& request) override {
        auto w = gtk_window::create(request, [this] {
            m_open = false;
            if (m_running) {
                gtk_main_quit();
            }
        });
        if (!w) {
            return fail(w.message());
        }
        m_open = true;
        return std::unique_ptr<window_host>(std::move(w.value()));
    }

    result<void> run_event_loop() override {
        if (!m_open) {
            return {};
        }
        m_running = true;
        gtk_main();
        m_running = false;
        return {};
    }

private:
    gtk_dispatcher m_dispatcher;
    bool m_open = false;
    bool m_running = false;
};

}  // namespace platform::gtk

startup_steps default_startup_steps() {
    startup_steps steps;
    steps.run_thread = run_on_thread;
    steps.build_context = [] { return build_app_context(); };
    steps.build_and_run = [](app_builder& builder, const app_context& ctx) -> result<void> {
        if (gtk_init_check(nullptr, nullptr) == FALSE) {
            return fail("the display could not be opened");
        }
        trace_startup_phase("display-open");
        platform::gtk::gtk_host host;
        return builder.build_and_run(ctx, host);
    };
    return steps;
}

}  // namespace tolvane
