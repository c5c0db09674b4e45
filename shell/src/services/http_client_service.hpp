// The HTTP client service: its address scope is empty, so every request is refused.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "services/permission_set.hpp"

namespace tolvane::services {

inline constexpr const char* op_http_fetch = "http|fetch";

void register_http_client_operations(bridge::operation_registry& registry,
                                     std::shared_ptr<const permission_authority> authority);

class http_client_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "http-client"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
