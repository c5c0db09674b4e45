#include "services/file_system_service.hpp"

namespace tolvane::services {

result<void> file_system_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
