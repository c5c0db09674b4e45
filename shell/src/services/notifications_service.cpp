#include "services/notifications_service.hpp"

namespace tolvane::services {

result<void> notifications_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
