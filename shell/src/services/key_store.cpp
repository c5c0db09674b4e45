#include "services/key_store.hpp"

namespace tolvane {

protected_key_store::protected_key_store(std::unique_ptr<platform::credential_store> store, std::string identifier)
    : m_store(std::move(store)), m_entry(std::move(identifier)) {}

void protected_key_store::read(std::function<void(result<std::optional<std::string>>)> done) {
    m_worker.post([this, done = std::move(done)] { done(m_store->read(m_entry)); });
}

void protected_key_store::write(std::string text, std::function<void(result<void>)> done) {
    m_worker.post([this, text = std::move(text), done = std::move(done)] { done(m_store->write(m_entry, text)); });
}

}  // namespace tolvane
