// The shell-open service: URLs that match the scope go to the system's default handler;
// programs are never run.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "platform/url_opener.hpp"
#include "services/permission_set.hpp"

namespace tolvane::services {

inline constexpr const char* op_shell_open = "shell|open";
inline constexpr const char* op_shell_execute = "shell|execute";

void register_shell_open_operations(bridge::operation_registry& registry, std::shared_ptr<platform::url_opener> opener,
                                    std::shared_ptr<const permission_authority> authority);

class shell_open_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "shell-open"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
