/*
 * Lets a test call a registered handler directly, without a page or an event loop. json_call or
 * raw_call builds a call with a local page as its origin, and run looks up its operation and
 * invokes the handler on the spot, giving a failure when none is registered.
 */
#pragma once
// Stand-ins for the bridge around a handler: a responder that records, and a UI dispatcher that
// runs posted work at once on the calling thread.
#include <mutex>
#include <vector>

#include "bridge/call.hpp"
#include "bridge/operation_registry.hpp"
#include "platform/ui_dispatcher.hpp"

namespace tolvane::testing {

// emit may be called from several threads, so it locks; messages is public and unlocked, to be
// read once the emitting is over.
class recording_responder final : public bridge::responder {
public:
    void emit(std::uint32_t callback_id, const nlohmann::json& message) override {
        std::lock_guard lock(m_mutex);
        messages.emplace_back(callback_id, message);
    }
    std::vector<std::pair<std::uint32_t, nlohmann::json>> messages;

private:
    std::mutex m_mutex;
};

// The work has finished by the time post returns, so a caller must not hold a lock that fn needs.
class inline_dispatcher final : public platform::ui_dispatcher {
protected:
    void do_post(std::function<void()> fn) override { fn(); }
};

inline bridge::call json_call(std::string operation, nlohmann::json args) {
    bridge::call c;
    c.operation = std::move(operation);
    c.args = std::move(args);
    c.origin = {"main", "main", bridge::page_kind::local};
    return c;
}

inline bridge::call raw_call(std::string operation, std::vector<std::uint8_t> body,
                             std::map<std::string, std::string> headers) {
    bridge::call c;
    c.operation = std::move(operation);
    c.raw = true;
    c.body = std::move(body);
    c.headers = std::move(headers);
    c.origin = {"main", "main", bridge::page_kind::local};
    return c;
}

inline result<bridge::answer> run(const bridge::operation_registry& registry, const bridge::call& c) {
    // The responder ends with this function, so emitted messages are dropped and a handler must
    // not keep a reference to it.
    recording_responder responder;
    auto h = registry.find(c.operation);
    if (!h) {
        return fail("no handler for " + c.operation);
    }
    return h(c, responder);
}

}  // namespace tolvane::testing
