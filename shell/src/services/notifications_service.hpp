// The notifications service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

// Reports itself as "notifications"; its initialise() ignores the context and succeeds without
// registering any operation.
class notifications_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "notifications"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
