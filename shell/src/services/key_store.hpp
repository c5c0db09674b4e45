#pragma once
// The protected key store of the page: one credential-store entry named after the application
// identifier. Reads and writes run on one worker thread in the order they were asked for, so a
// later write always wins and a read sees every write sent before it. The text never goes to
// a file or a log. Callbacks run on the worker thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/operation_registry.hpp"
#include "platform/credential_store.hpp"
#include "services/result.hpp"
#include "services/serial_worker.hpp"

namespace tolvane {

class protected_key_store {
public:
    protected_key_store(std::unique_ptr<platform::credential_store> store, std::string identifier);

    void read(std::function<void(result<std::optional<std::string>>)> done);
    void write(std::string text, std::function<void(result<void>)> done);

private:
    std::unique_ptr<platform::credential_store> m_store;
    std::string m_entry;
    serial_worker m_worker;  // last: joined before the store goes away
};

inline constexpr const char* op_keystore_read = "keystore|read";
inline constexpr const char* op_keystore_write = "keystore|write";

// The shell's own two operations: "keystore|read" answers the text or null, "keystore|write"
// takes {"text"}. Each handler waits on its worker thread for the store's queue.
void register_key_store_operations(bridge::operation_registry& registry, std::shared_ptr<protected_key_store> store);

}  // namespace tolvane
