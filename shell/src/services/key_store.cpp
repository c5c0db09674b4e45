/*
 * Runs reads and writes of one credential-store entry as jobs on a serial worker, and offers them
 * as two blocking bridge operations. A handler posts its job with a callback that fills a promise,
 * then waits on the matching future, so the store's value or failure text comes back as the
 * handler's own result.
 */
#include "services/key_store.hpp"

#include <future>

#include "services/call_args.hpp"

namespace tolvane {

protected_key_store::protected_key_store(std::unique_ptr<platform::credential_store> store, std::string identifier)
    : m_store(std::move(store)), m_entry(std::move(identifier)) {}

void protected_key_store::read(std::function<void(result<std::optional<std::string>>)> done) {
    // The job uses `this` when it runs, not when it is posted, so the object must outlive its
    // queue.
    m_worker.post([this, done = std::move(done)] { done(m_store->read(m_entry)); });
}

void protected_key_store::write(std::string text, std::function<void(result<void>)> done) {
    m_worker.post([this, text = std::move(text), done = std::move(done)] { done(m_store->write(m_entry, text)); });
}

void register_key_store_operations(bridge::operation_registry& registry, std::shared_ptr<protected_key_store> store) {
    registry.add(op_keystore_read, [store](const bridge::call&, bridge::responder&) -> result<bridge::answer> {
        std::promise<result<std::optional<std::string>>> answer;
        auto waiting = answer.get_future();
        // The reference to the local promise holds because the handler stays here until the
        // callback has set it.
        store->read([&](result<std::optional<std::string>> r) { answer.set_value(std::move(r)); });
        auto stored = waiting.get();
        if (!stored) {
            return fail(stored.message());
        }
        // An absent entry becomes null, while a stored empty text stays "".
        return bridge::answer(stored.value() ? nlohmann::json(*stored.value()) : nlohmann::json(nullptr));
    });
    registry.add(op_keystore_write, [store](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        auto text = string_arg(c, "text");
        if (!text) {
            return fail(text.message());
        }
        std::promise<result<void>> answer;
        auto waiting = answer.get_future();
        store->write(std::move(text.value()), [&](result<void> r) { answer.set_value(std::move(r)); });
        auto written = waiting.get();
        if (!written) {
            return fail(written.message());
        }
        return bridge::answer(nlohmann::json(nullptr));
    });
}

}  // namespace tolvane
