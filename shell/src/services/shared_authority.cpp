/*
 * Builds the process's permission authority on first use, under a lock so that simultaneous first
 * calls create just one.
 */
#include "services/shared_authority.hpp"

#include <mutex>

#include "services/user_folders.hpp"

namespace tolvane {

std::shared_ptr<permission_authority> shared_permission_authority(const std::string& identifier) {
    static std::mutex mutex;
    static std::shared_ptr<permission_authority> authority;
    std::lock_guard lock(mutex);
    // Only the first caller's identifier counts; later ones are ignored.
    if (!authority) {
        authority =
            std::make_shared<permission_authority>(permission_set::compiled(user_folders_for(identifier).local_data));
    }
    return authority;
}

}  // namespace tolvane
