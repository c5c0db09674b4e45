// The path persistence service: the paths picked in dialogs stay permitted across restarts.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "services/path_persistence.hpp"

namespace tolvane::services {

class path_persistence_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "path-persistence"; }
    result<void> initialise(service_context& ctx) override;

private:
    std::unique_ptr<path_persistence> m_persistence;
};

}  // namespace tolvane::services
