// The file system service.
#pragma once

#include "app/service.hpp"

namespace tolvane::services {

class file_system_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "file-system"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
