// The clipboard service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class clipboard_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "clipboard"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
