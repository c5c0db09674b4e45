/*
 * Registers one operation that checks the page's text argument first and then writes it to the
 * clipboard through the UI dispatcher. The handler waits for the outcome, so a failed write
 * reaches the page as an error instead of being lost.
 */
#include "services/clipboard_service.hpp"

#include "services/call_args.hpp"

namespace tolvane::services {

void register_clipboard_operations(bridge::operation_registry& registry, std::shared_ptr<platform::clipboard> board,
                                   platform::ui_dispatcher& ui) {
    registry.add(op_clipboard_write_text,
                 [board, &ui](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
                     auto text = string_arg(c, "text");
                     if (!text) {
                         return fail(text.message());
                     }
                     // The label is for platforms that show one; GTK has no place for it.
                     auto written = ui.invoke_sync([&] { return board->write_text(text.value()); });
                     if (!written) {
                         return fail(written.message());
                     }
                     // Success carries no data, so the page gets null.
                     return bridge::answer(nlohmann::json(nullptr));
                 });
}

result<void> clipboard_service::initialise(service_context& ctx) {
    register_clipboard_operations(ctx.operations, platform::make_system_clipboard(), ctx.ui);
    return {};
}

}  // namespace tolvane::services
