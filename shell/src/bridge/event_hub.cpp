/*
 * Keeps the event subscriptions in one list behind a mutex. The id that listen returns is needed,
 * with the same event name, to remove the entry through unlisten; listeners returns copies, so
 * callers can use them without the lock.
 */
#include "bridge/event_hub.hpp"

#include <algorithm>

namespace tolvane::bridge {

std::uint64_t event_hub::listen(std::string event, std::string target, std::uint32_t callback_id) {
    const std::lock_guard lock(m_mutex);
    const auto id = m_next_id++;
    m_subscriptions.push_back({id, std::move(event), std::move(target), callback_id});
    return id;
}

bool event_hub::unlisten(std::string_view event, std::uint64_t id) {
    const std::lock_guard lock(m_mutex);
    return std::erase_if(m_subscriptions, [&](const subscription& s) { return s.id == id && s.event == event; }) > 0;
}

std::vector<subscription> event_hub::listeners(std::string_view event, std::string_view target) const {
    const std::lock_guard lock(m_mutex);
    std::vector<subscription> out;
    for (const auto& s : m_subscriptions) {
        // An empty target in the query finds only subscriptions whose own target is empty.
        if (s.event == event && (s.target.empty() || s.target == target)) {
            out.push_back(s);
        }
    }
    return out;
}

void event_hub::clear() {
    const std::lock_guard lock(m_mutex);
    // m_next_id is not reset, so an id from before the clear cannot remove a later subscription.
    m_subscriptions.clear();
}

}  // namespace tolvane::bridge
