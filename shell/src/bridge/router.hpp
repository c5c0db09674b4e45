// Checks each call of the page, runs it on a worker and hands the reply back on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/body_pieces.hpp"
#include "bridge/call.hpp"
#include "bridge/operation_registry.hpp"
#include "bridge/permission_checker.hpp"
#include "bridge/worker_pool.hpp"
#include "platform/ui_dispatcher.hpp"

namespace tolvane::bridge {

struct reply {
    bool ok = false;
    answer value;
    std::string error;
    // Last sequence number sent on each callback while the call ran, so the page can wait for those
    // messages before it sees the answer.
    std::map<std::uint32_t, std::uint64_t> channel_marks;
};

class router {
public:
    router(operation_registry& registry, std::shared_ptr<const permission_checker> checker, worker_pool& workers,
           platform::ui_dispatcher& ui);

    // UI thread. done is called once, on the UI thread.
    void dispatch(call c, std::function<void(reply)> done);

    // Anywhere: sends a message to a callback of the current page; returns its sequence number.
    std::uint64_t emit(std::uint32_t callback_id, const nlohmann::json& message);

    // UI thread: where messages for the page go (a script run in its top frame).
    void set_page_sink(std::function<void(const std::string&)> sink);
    // UI thread: a new document replaced the page; messages meant for the old one are dropped.
    void page_changed();

    void set_checker(std::shared_ptr<const permission_checker> checker);

    // Anywhere: the large bodies the current page is sending in pieces.
    body_pieces& pieces() noexcept { return m_pieces; }

    // The script that hands one message to the page's callback.
    static std::string delivery_script(std::uint32_t callback_id, std::uint64_t seq, const nlohmann::json& message);

private:
    class call_responder;

    operation_registry& m_registry;
    worker_pool& m_workers;
    platform::ui_dispatcher& m_ui;

    std::mutex m_mutex;
    std::shared_ptr<const permission_checker> m_checker;
    std::map<std::uint32_t, std::uint64_t> m_sequences;
    std::uint64_t m_generation = 0;
    body_pieces m_pieces;
    // UI thread only
    std::function<void(const std::string&)> m_sink;
};

}  // namespace tolvane::bridge
