// The file system service: reads and writes of whole files at permitted paths only.
#pragma once

#include <memory>

#include "app/service.hpp"
#include "bridge/operation_registry.hpp"
#include "services/permission_set.hpp"

namespace tolvane::services {

inline constexpr const char* op_read_text_file = "fs|read_text_file";
inline constexpr const char* op_read_file = "fs|read_file";
inline constexpr const char* op_write_text_file = "fs|write_text_file";
inline constexpr const char* op_write_file = "fs|write_file";

// Reads answer raw bytes; writes take the raw body with the "path" header and are atomic.
// Handlers run on worker threads.
void register_file_operations(bridge::operation_registry& registry,
                              std::shared_ptr<const permission_authority> authority);

class file_system_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "file-system"; }
    result<void> initialise(service_context& ctx) override;
};

}  // namespace tolvane::services
