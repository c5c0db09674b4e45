// The updater service: "updater|check", "updater|download_and_install" and "updater|cancel".
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "services/updater.hpp"

namespace tolvane::services {

inline constexpr const char* op_updater_check = "updater|check";
inline constexpr const char* op_updater_download_and_install = "updater|download_and_install";
inline constexpr const char* op_updater_cancel = "updater|cancel";

// Swaps the verified executable in for the running one, starts it, and ends this process with 0.
class executable_installer final : public update::installer {
public:
    result<void> install(const std::filesystem::path& verified_package) override;
};

void register_updater_operations(bridge::operation_registry& registry, std::shared_ptr<update::updater> updater);

class updater_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "updater"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
