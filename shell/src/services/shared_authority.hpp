#pragma once
// The one permission authority of the process, shared by the router and the services that
// check paths, URLs and programs, or grant paths.
#include <memory>
#include <string>

#include "services/permission_set.hpp"

namespace tolvane {

// Built on the first call, from the identifier's per-user folders; the same object afterwards.
std::shared_ptr<permission_authority> shared_permission_authority(const std::string& identifier);

}  // namespace tolvane
