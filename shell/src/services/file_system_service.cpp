/*
 * Lets the page read and write whole files, but only at paths the permission authority accepts.
 * Each handler takes the path from the call, has it checked, and passes the checked result to the
 * disk functions; the first failure ends the call with its message.
 */
#include "services/file_system_service.hpp"

#include "app/app_context.hpp"
#include "services/atomic_write.hpp"
#include "services/call_args.hpp"
#include "services/shared_authority.hpp"

namespace tolvane::services {

namespace {

bridge::handler reader(std::shared_ptr<const permission_authority> authority) {
    return [authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        auto path = path_of(c);
        if (!path) {
            return fail(path.message());
        }
        auto permitted = authority->check_path(path.value());
        if (!permitted) {
            return fail(permitted.message());
        }
        // Uses the path that check_path returned, not the one the page sent, so the file opened is
        // the one that was checked.
        auto bytes = read_whole_file(permitted.value());
        if (!bytes) {
            return fail(bytes.message());
        }
        return bridge::answer(std::move(bytes.value()));
    };
}

bridge::handler writer(std::shared_ptr<const permission_authority> authority) {
    return [authority](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        // Refused before the path is even read, so a JSON call cannot reach the write below.
        if (!c.raw) {
            return fail(c.operation + ": the content must be sent as raw bytes");
        }
        auto path = path_of(c);
        if (!path) {
            return fail(path.message());
        }
        auto permitted = authority->check_path(path.value());
        if (!permitted) {
            return fail(permitted.message());
        }
        // Replaces the whole content; an empty body therefore leaves an empty file.
        if (auto written = write_file_atomically(permitted.value(), c.body); !written) {
            return fail(written.message());
        }
        return bridge::answer(nlohmann::json(nullptr));
    };
}

}  // namespace

void register_file_operations(bridge::operation_registry& registry,
                              std::shared_ptr<const permission_authority> authority) {
    // The text and byte operations share their handlers: text is returned and stored as plain
    // bytes, with no conversion or check of its encoding here.
    registry.add(op_read_text_file, reader(authority));
    registry.add(op_read_file, reader(authority));
    registry.add(op_write_text_file, writer(authority));
    registry.add(op_write_file, writer(authority));
}

result<void> file_system_service::initialise(service_context& ctx) {
    register_file_operations(ctx.operations, shared_permission_authority(ctx.context.config.identifier));
    return {};
}

}  // namespace tolvane::services
