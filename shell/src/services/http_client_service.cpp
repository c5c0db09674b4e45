#include "services/http_client_service.hpp"

#include "app/app_context.hpp"
#include "services/call_args.hpp"
#include "services/shared_authority.hpp"

namespace tolvane::services {

void register_http_client_operations(bridge::operation_registry& registry,
                                     std::shared_ptr<const permission_authority> authority) {
    registry.add(op_http_fetch, [authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        std::string url = optional_string_arg(c.args, "url").value_or("");
        if (url.empty() && c.args.is_object() && c.args.contains("clientConfig")) {
            url = optional_string_arg(c.args["clientConfig"], "url").value_or("");
        }
        if (auto allowed = authority->check_http_url(url); !allowed) {
            return fail(allowed.message());
        }
        return fail("the HTTP client is not available");
    });
}

result<void> http_client_service::initialise(service_context& ctx) {
    register_http_client_operations(ctx.operations, shared_permission_authority(ctx.context.config.identifier));
    return {};
}

}  // namespace tolvane::services
