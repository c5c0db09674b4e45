#include "services/http_client_service.hpp"

namespace tolvane::services {

result<void> http_client_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
