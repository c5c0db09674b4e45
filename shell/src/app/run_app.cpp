/*
 * Runs the start-up steps in order and turns each failure into a message on err and the fatal exit
 * code. The context is built on a separate thread with a larger stack, while services and the
 * event loop stay on the calling thread.
 */
#include "app/run_app.hpp"

#include <iostream>
#include <optional>

#include "app/default_services.hpp"
#include "app/startup_thread.hpp"
#include "app/startup_trace.hpp"

namespace tolvane {

int run_app_with(const startup_steps& steps, std::ostream& err) {
    trace_startup_phase("entry");
    app_builder builder;
    register_default_services(builder.services());

    std::optional<app_context> context;
    bool context_failed = false;
    // The lambda writes to locals of this function, which works because run_thread waits for it to
    // end before returning.
    const auto started = steps.run_thread(startup_stack_size, "tolvane-startup", [&] {
        auto built = steps.build_context();
        if (built) {
            context.emplace(std::move(built.value()));
        } else {
            err << "error while building the application context: " << built.message() << '\n';
            context_failed = true;
        }
    });
    if (!started) {
        err << "failed to create a thread with an 8 MiB stack: " << started.message() << '\n';
        return fatal_exit_code;
    }
    // A run_thread step that reports success without calling the function leaves the context
    // empty, and that ends here too.
    if (context_failed || !context) {
        err << "the application context failed while being created\n";
        return fatal_exit_code;
    }
    trace_startup_phase("context-built");

    if (auto ran = steps.build_and_run(builder, *context); !ran) {
        err << "error while running the application: " << ran.message() << '\n';
        return fatal_exit_code;
    }
    return 0;
}

int run_app() { return run_app_with(default_startup_steps(), std::cerr); }

}  // namespace tolvane
