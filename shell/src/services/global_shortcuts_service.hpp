// The global shortcuts service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

// Adds a named service whose initialise succeeds at once and leaves the context it is given
// untouched.
class global_shortcuts_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "global-shortcuts"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
