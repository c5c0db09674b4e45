// The process control service: exit, and restart (the executable started anew, then exit).
#pragma once

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"

namespace tolvane::services {

inline constexpr const char* op_process_exit = "process|exit";
inline constexpr const char* op_process_restart = "process|restart";

// Starts the executable again with the arguments of this run, then ends this process with 0.
// Gives an error, and keeps running, when the new process cannot be started.
result<void> restart_application();

void register_process_operations(bridge::operation_registry& registry);

class process_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "process-control"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
