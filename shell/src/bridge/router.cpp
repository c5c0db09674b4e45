/*
 * Carries a call from the UI thread to a worker and its reply back. dispatch checks permission,
 * finds the handler and queues it; the handler's messages go through emit, which numbers them per
 * callback and posts them to the UI thread as scripts. m_mutex guards the checker, the sequence
 * numbers and the page generation.
 */
#include "bridge/router.hpp"

#include <exception>

namespace tolvane::bridge {

// Lives on the worker's stack for one call, so a handler must not use it after returning. It notes
// the sequence number of what the handler sends, for the reply's channel marks.
class router::call_responder final : public responder {
public:
    explicit call_responder(router& r) : m_router(r) {}
    void emit(std::uint32_t callback_id, const nlohmann::json& message) override {
        const auto seq = m_router.emit(callback_id, message);
        const std::lock_guard lock(m_mutex);
        m_marks[callback_id] = seq;
    }
    std::map<std::uint32_t, std::uint64_t> marks() {
        const std::lock_guard lock(m_mutex);
        return m_marks;
    }

private:
    router& m_router;
    std::mutex m_mutex;
    std::map<std::uint32_t, std::uint64_t> m_marks;
};

router::router(operation_registry& registry, std::shared_ptr<const permission_checker> checker, worker_pool& workers,
               platform::ui_dispatcher& ui)
    : m_registry(registry), m_workers(workers), m_ui(ui), m_checker(std::move(checker)) {}

void router::set_checker(std::shared_ptr<const permission_checker> checker) {
    const std::lock_guard lock(m_mutex);
    m_checker = std::move(checker);
}

void router::dispatch(call c, std::function<void(reply)> done) {
    std::shared_ptr<const permission_checker> checker;
    {
        const std::lock_guard lock(m_mutex);
        // The shared copy keeps the checker alive if set_checker replaces it meanwhile, and lets
        // check run without the lock.
        checker = m_checker;
    }
    // Refusals call done directly, before dispatch returns, while handled calls answer later
    // through a posted task.
    const auto refuse = [&](std::string message) {
        reply r;
        r.error = std::move(message);
        done(std::move(r));
    };
    if (!checker) {
        return refuse("operation " + c.operation + " not allowed");
    }
    if (auto allowed = checker->check(c.operation, c.origin); !allowed) {
        return refuse(allowed.message());
    }
    handler h = m_registry.find(c.operation);
    if (!h) {
        return refuse("operation " + c.operation + " is not implemented");
    }
    // The task keeps a plain pointer to the router, which must therefore outlive all queued and
    // running work.
    m_workers.submit([this, h = std::move(h), c = std::move(c), done = std::move(done)]() mutable {
        call_responder responder(*this);
        reply r;
        try {
            auto outcome = h(c, responder);
            r.ok = outcome.ok();
            if (r.ok) {
                r.value = std::move(outcome.value());
            } else {
                r.error = outcome.message();
            }
        } catch (const std::exception& e) {
            r.error = std::string("operation ") + c.operation + " failed: " + e.what();
        } catch (...) {
            r.error = "operation " + c.operation + " failed";
        }
        // Read once the handler has ended: two messages sent to callback 7 of a new page give the
        // mark 7 -> 2.
        r.channel_marks = responder.marks();
        m_ui.post([done = std::move(done), r = std::move(r)]() mutable { done(std::move(r)); });
    });
}

std::string router::delivery_script(std::uint32_t callback_id, std::uint64_t seq, const nlohmann::json& message) {
    // dump() escapes for JSON; U+2028/2029 are valid in JS string literals since ES2019
    return "window.shellBridge&&window.shellBridge.__deliver(" + std::to_string(callback_id) + "," +
           std::to_string(seq) + "," + message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
           ");";
}

std::uint64_t router::emit(std::uint32_t callback_id, const nlohmann::json& message) {
    std::uint64_t seq = 0;
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(m_mutex);
        // A callback seen for the first time starts from 0, so its first message is number 1.
        seq = ++m_sequences[callback_id];
        generation = m_generation;
    }
    m_ui.post([this, script = delivery_script(callback_id, seq, message), generation] {
        {
            const std::lock_guard lock(m_mutex);
            // The comparison happens when the UI thread runs the task, so a message queued under
            // generation 4 is dropped once page_changed has made it 5.
            if (generation != m_generation) {
                return;
            }
        }
        if (m_sink) {
            m_sink(script);
        }
    });
    return seq;
}

void router::set_page_sink(std::function<void(const std::string&)> sink) { m_sink = std::move(sink); }

void router::page_changed() {
    {
        const std::lock_guard lock(m_mutex);
        ++m_generation;
        m_sequences.clear();
    }
    m_pieces.clear();
}

}  // namespace tolvane::bridge
