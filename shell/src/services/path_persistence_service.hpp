// The path persistence service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class path_persistence_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "path-persistence"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
