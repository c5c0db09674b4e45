// The dialogs service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class dialogs_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "dialogs"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
