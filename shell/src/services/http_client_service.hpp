// The HTTP client service: requests of the page to local servers on this machine (loopback
// addresses only), which refuse the page's own origin. Every other address is refused.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "services/permission_set.hpp"

namespace tolvane::services {

inline constexpr const char* op_http_fetch = "http|fetch";
inline constexpr const char* op_http_fetch_cancel = "http|fetch_cancel";

void register_http_client_operations(bridge::operation_registry& registry,
                                     std::shared_ptr<const permission_authority> authority);

class http_client_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "http-client"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
