// The GTK platform behind the application: its dispatcher, the window, the main loop.
#include <gtk/gtk.h>

#include <iostream>

#include "app/run_app.hpp"
#include "app/startup_trace.hpp"
#include "app/startup_thread.hpp"
#include "platform/gtk/gtk_dispatcher.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/render_mode.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/process.hpp"
#include "services/user_folders.hpp"

namespace tolvane {

namespace platform::gtk {

class gtk_host final : public platform_host {
public:
    ui_dispatcher& dispatcher() override { return m_dispatcher; }

    result<std::unique_ptr<window_host>> create_window(const window_request& request) override {
        auto w = gtk_window::create(request, [this] {
            m_open = false;
            m_window = nullptr;
            if (m_running) {
                gtk_main_quit();
            }
        });
        if (!w) {
            return fail(w.message());
        }
        m_open = true;
        m_window = w.value().get();
        return std::unique_ptr<window_host>(std::move(w.value()));
    }

    void present_window() {
        if (m_window != nullptr) {
            m_window->present();
        }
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
    gtk_window* m_window = nullptr;  // owned by the application while open
    bool m_open = false;
    bool m_running = false;
};

}  // namespace platform::gtk

startup_steps default_startup_steps() {
    startup_steps steps;
    steps.run_thread = run_on_thread;
    steps.build_context = [] { return build_app_context(); };
    steps.build_and_run = [](app_builder& builder, const app_context& ctx) -> result<void> {
        // the start-up thread has ended: the environment is still this thread's alone
        if (platform::gtk::prefer_cpu_rendering_without_gpu()) {
            std::cerr << "[Render] no GPU render node: the window and its page paint on the CPU\n";
            platform::gtk::start_gl_without_driver_in_this_process();
        }
        if (gtk_init_check(nullptr, nullptr) == FALSE) {
            return fail("the display could not be opened");
        }
        trace_startup_phase("display-open");
        platform::gtk::gtk_host host;
        // a second start on the same profile shows the running window instead of a second one
        // that would lose the other's work and remembered picks
        const auto instance = platform::gtk::single_instance::claim(
            platform::gtk::instance_name(ctx.config.identifier, user_folders_for(ctx.config.identifier).local_data),
            [&host] { host.present_window(); });
        if (instance->other_copy_shown()) {
            std::cerr << "[Instance] Tolvane already runs on this profile: its window was brought to the front\n";
            return {};
        }
        platform::set_before_restart([&instance] { instance->release(); });
        auto ran = builder.build_and_run(ctx, host);
        platform::set_before_restart({});
        return ran;
    };
    return steps;
}

}  // namespace tolvane
