// The OS information service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class os_info_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "os-information"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
