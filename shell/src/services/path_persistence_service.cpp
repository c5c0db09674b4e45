#include "services/path_persistence_service.hpp"

namespace tolvane::services {

result<void> path_persistence_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
