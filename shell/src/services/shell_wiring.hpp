#pragma once
// What the application core calls to put the services' authority and the shell's own key-store
// operations in place.
#include <memory>
#include <string>

#include "app/app_config.hpp"
#include "bridge/operation_registry.hpp"
#include "bridge/permission_checker.hpp"

namespace tolvane {

// The compiled-in permission set for this identifier: the checker the router uses, and the same
// object the services check paths against.
std::shared_ptr<const bridge::permission_checker> compiled_permissions(const std::string& identifier);

// "keystore|read" and "keystore|write" on the Secret Service entry named after the identifier.
void register_protected_key_store(bridge::operation_registry& registry, const std::string& identifier);

// "google|sign_in" through the system browser and a loopback redirect.
void register_google_sign_in(bridge::operation_registry& registry, const google_sign_in_config& config);

}  // namespace tolvane
