// The updater service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class updater_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "updater"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
