#include "services/os_info_service.hpp"

namespace tolvane::services {

result<void> os_info_service::initialise(service_context& /*ctx*/) {
    // Operations are registered here as they are built.
    return {};
}

}  // namespace tolvane::services
