/*
 * Fills the service list with the shell's services, each built with its defaults and handed over
 * to the list as its owner. Nothing is initialised here; the order of these calls is the order in
 * which initialise_all later runs the services.
 */
#include "app/default_services.hpp"

#include "services/clipboard_service.hpp"
#include "services/dialogs_service.hpp"
#include "services/file_system_service.hpp"
#include "services/global_shortcuts_service.hpp"
#include "services/http_client_service.hpp"
#include "services/notifications_service.hpp"
#include "services/os_info_service.hpp"
#include "services/path_persistence_service.hpp"
#include "services/process_service.hpp"
#include "services/shell_open_service.hpp"
#include "services/updater_service.hpp"

namespace tolvane {

// A new service goes where its dependencies come before it. Its name must be unique, because add
// drops an earlier service of the same name, and it must be added before the list is fixed.
void register_default_services(service_list& services) {
    services.add(std::make_unique<services::updater_service>());
    services.add(std::make_unique<services::http_client_service>());
    services.add(std::make_unique<services::global_shortcuts_service>());
    services.add(std::make_unique<services::os_info_service>());
    services.add(std::make_unique<services::dialogs_service>());
    services.add(std::make_unique<services::process_service>());
    services.add(std::make_unique<services::notifications_service>());
    services.add(std::make_unique<services::file_system_service>());
    // after the file system: it restores saved paths into the file service's permitted set
    services.add(std::make_unique<services::path_persistence_service>());
    services.add(std::make_unique<services::clipboard_service>());
    services.add(std::make_unique<services::shell_open_service>());
}

}  // namespace tolvane
