// The eleven services of the shell, in their fixed registration order.
#pragma once

#include "app/service_list.hpp"

namespace tolvane {

// Constructs each service with its defaults and registers it, in order.
void register_default_services(service_list& services);

}  // namespace tolvane
