// The shell-open service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class shell_open_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "shell-open"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
