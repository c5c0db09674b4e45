#include "services/shell_open_service.hpp"

namespace tolvane::services {

result<void> shell_open_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
