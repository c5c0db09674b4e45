// The dialogs service: native open and save dialogs; every picked path becomes permitted.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "platform/dialogs.hpp"
#include "platform/ui_dispatcher.hpp"
#include "services/permission_set.hpp"

namespace tolvane::services {

inline constexpr const char* op_dialog_open = "dialog|open";
inline constexpr const char* op_dialog_save = "dialog|save";

// The page's "options" object as the dialogs take it.
platform::open_dialog_options open_options_from(const nlohmann::json& options);
platform::save_dialog_options save_options_from(const nlohmann::json& options);

// A save dialog on Linux adds no extension: when the chosen name lacks the first filter's first
// extension, it is added (before the path is granted).
std::string with_first_filter_extension(const std::string& path, const std::vector<platform::file_filter>& filters);

// Handlers wait on a worker thread while the dialog runs on the UI thread.
void register_dialog_operations(bridge::operation_registry& registry, std::shared_ptr<platform::dialogs> dialogs,
                                platform::ui_dispatcher& ui, std::shared_ptr<const permission_authority> authority);

class dialogs_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "dialogs"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
