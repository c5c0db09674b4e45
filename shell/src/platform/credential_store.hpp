#pragma once
// The operating system's per-user credential store. Calls block; run them off the UI thread.
#include <memory>
#include <optional>
#include <string>

#include "services/result.hpp"

namespace tolvane::platform {

class credential_store {
public:
    virtual ~credential_store() = default;
    // The text of the entry, or nullopt when there is none.
    virtual result<std::optional<std::string>> read(const std::string& entry) = 0;
    // Creates or replaces the entry.
    virtual result<void> write(const std::string& entry, const std::string& text) = 0;
};

// The Secret Service through libsecret.
std::unique_ptr<credential_store> make_secret_service_store();

}  // namespace tolvane::platform
