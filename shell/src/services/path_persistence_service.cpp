#include "services/path_persistence_service.hpp"

#include <iostream>
#include <thread>

#include "app/app_context.hpp"
#include "services/shared_authority.hpp"
#include "services/user_folders.hpp"

namespace tolvane::services {

result<void> path_persistence_service::initialise(service_context& ctx) {
    const auto& identifier = ctx.context.config.identifier;
    auto authority = shared_permission_authority(identifier);
    m_persistence = std::make_unique<path_persistence>(
        authority->files(), path_persistence::state_file_in(user_folders_for(identifier).local_data));
    // An unreadable state file only costs the writer a dialog per file; the application still
    // starts, and the next picked path rewrites the file.
    if (auto started = m_persistence->start(); !started) {
        std::cerr << "[PathPersistence] " << started.message() << '\n';
    }
    // A folder of a project may be slow to reach (a network share): the start does not wait.
    std::thread([files = authority->files().snapshot().allowed_files] {
        path_persistence::remove_leftover_saves(files);
    }).detach();
    return {};
}

}  // namespace tolvane::services
