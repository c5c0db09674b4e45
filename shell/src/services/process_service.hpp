// The process control service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class process_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "process-control"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
