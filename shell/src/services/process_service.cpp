/*
 * Registers the exit and restart operations, both of which end the process when they succeed.
 * Restart runs the platform's preparation step, starts the new process and only then ends this
 * one.
 */
#include "services/process_service.hpp"

#include "platform/process.hpp"

namespace tolvane::services {

result<void> restart_application() {
    platform::run_before_restart();
    if (auto started = platform::spawn_detached(platform::executable_path(), platform::start_arguments()); !started) {
        return started;
    }
    platform::end_process(0);
}

void register_process_operations(bridge::operation_registry& registry) {
    registry.add(op_process_exit, [](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        int code = 0;
        // A missing or non-integer code leaves the exit code at 0.
        if (c.args.is_object() && c.args.contains("code") && c.args["code"].is_number_integer()) {
            code = c.args["code"].get<int>();
        }
        platform::end_process(code);
    });
    registry.add(op_process_restart, [](const bridge::call&, bridge::responder&) -> result<bridge::answer> {
        auto restarted = restart_application();
        // Reached only when the start failed, because a successful restart does not return;
        // message() therefore holds an error.
        return fail(restarted.message());
    });
}

result<void> process_service::initialise(service_context& ctx) {
    register_process_operations(ctx.operations);
    return {};
}

}  // namespace tolvane::services
