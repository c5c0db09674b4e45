// The HTTP client service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class http_client_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "http-client"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
