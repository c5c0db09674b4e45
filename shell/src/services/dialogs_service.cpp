#include "services/dialogs_service.hpp"

namespace tolvane::services {

result<void> dialogs_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
