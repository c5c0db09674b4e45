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

// The page's "options" object as the dialogs take it. Refused when a filter extension is not a
// plain name. The save dialog's proposed name gets the first filter's extension.
result<platform::open_dialog_options> open_options_from(const nlohmann::json& options);
result<platform::save_dialog_options> save_options_from(const nlohmann::json& options);

// A save dialog on Linux adds no extension: when the chosen name lacks the first filter's first
// extension, it is added (before the path is granted; an existing file is asked about first).
std::string with_first_filter_extension(const std::string& path, const std::vector<platform::file_filter>& filters);

// Handlers wait on a worker thread while the dialog runs on the UI thread; one dialog at a time,
// a second call meanwhile is refused.
void register_dialog_operations(bridge::operation_registry& registry, std::shared_ptr<platform::dialogs> dialogs,
                                platform::ui_dispatcher& ui, std::shared_ptr<const permission_authority> authority);

class dialogs_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "dialogs"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
