/*
 * Registers the page's operations for opening a URL and for running a program. Opening goes
 * through the argument, the optional program and the URL rule in that order, and the opener is
 * called only after all of them pass. Running a program ends in an error on every path.
 */
#include "services/shell_open_service.hpp"

#include "app/app_context.hpp"
#include "services/call_args.hpp"
#include "services/shared_authority.hpp"

namespace tolvane::services {

// The handlers capture the shared pointers by value, so the opener and the authority live as long
// as the registered handlers do.
void register_shell_open_operations(bridge::operation_registry& registry, std::shared_ptr<platform::url_opener> opener,
                                    std::shared_ptr<const permission_authority> authority) {
    registry.add(op_shell_open,
                 [opener, authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
                     auto url = string_arg(c, "path");
                     if (!url) {
                         // The error is wrapped again because a result holding a string does not
                         // convert to one holding an answer.
                         return fail(url.message());
                     }
                     // "Open with" names a program, and the program list is empty.
                     if (auto with = optional_string_arg(c.args, "with")) {
                         // check_program refuses every name, so a call that names a program fails
                         // here, before its URL is looked at.
                         if (auto allowed = authority->check_program(*with); !allowed) {
                             return fail(allowed.message());
                         }
                     }
                     if (auto allowed = authority->check_open_url(url.value()); !allowed) {
                         return fail(allowed.message());
                     }
                     if (auto opened = opener->open(url.value()); !opened) {
                         return fail(opened.message());
                     }
                     return bridge::answer(nlohmann::json(nullptr));
                 });
    registry.add(op_shell_execute, [authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        // A missing program becomes empty text and is refused by the same check.
        const std::string program = optional_string_arg(c.args, "program").value_or("");
        if (auto allowed = authority->check_program(program); !allowed) {
            return fail(allowed.message());
        }
        return fail("program execution is not available");
    });
}

result<void> shell_open_service::initialise(service_context& ctx) {
    register_shell_open_operations(ctx.operations, platform::make_default_url_opener(),
                                   shared_permission_authority(ctx.context.config.identifier));
    return {};
}

}  // namespace tolvane::services
