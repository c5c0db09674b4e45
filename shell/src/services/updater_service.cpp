#include "services/updater_service.hpp"

namespace tolvane::services {

result<void> updater_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
