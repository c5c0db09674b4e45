#pragma once
// The protected key store of the page: one credential-store entry named after the application
// identifier. Reads and writes run on one worker thread in the order they were asked for, so a
// later write always wins and a read sees every write sent before it. The text never goes to
// a file or a log. Callbacks run on the worker thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

}  // namespace tolvane
