// The clipboard service: puts the page's text on the system clipboard.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "platform/clipboard.hpp"
#include "platform/ui_dispatcher.hpp"

namespace tolvane::services {

inline constexpr const char* op_clipboard_write_text = "clipboard|write_text";

// The handler shares ownership of `board` but keeps only a reference to `ui`, so the dispatcher
// must outlive the registered handler.
void register_clipboard_operations(bridge::operation_registry& registry, std::shared_ptr<platform::clipboard> board,
                                   platform::ui_dispatcher& ui);

class clipboard_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "clipboard"; }
    // Keeps nothing in the service itself: the clipboard made here lives on in the registered
    // handler.
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
