/*
 * Joins the application core to the services: one function passes on the shared permission
 * authority, the others build a service object with its platform backend and register its
 * operations.
 */
#include "services/shell_wiring.hpp"

#include "services/google_sign_in.hpp"
#include "services/key_store.hpp"
#include "services/shared_authority.hpp"

namespace tolvane {

std::shared_ptr<const bridge::permission_checker> compiled_permissions(const std::string& identifier) {
    // Callers get the authority through its bridge interface and share ownership of it.
    return shared_permission_authority(identifier);
}

void register_protected_key_store(bridge::operation_registry& registry, const std::string& identifier) {
    register_key_store_operations(
        registry, std::make_shared<protected_key_store>(platform::make_secret_service_store(), identifier));
}

void register_google_sign_in(bridge::operation_registry& registry, const google_sign_in_config& config) {
    register_google_sign_in_operations(
        registry, std::make_shared<google_sign_in>(config, platform::make_default_url_opener()));
}

}  // namespace tolvane
