#include "services/global_shortcuts_service.hpp"

namespace tolvane::services {

result<void> global_shortcuts_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
