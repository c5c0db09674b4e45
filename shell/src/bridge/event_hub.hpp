// The page's event subscriptions (event name, target window, callback). Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::bridge {

inline constexpr std::string_view close_requested_event = "close-requested";

struct subscription {
    std::uint64_t id;
    std::string event;
    std::string target;  // window label; empty means any
    std::uint32_t callback_id;
};

class event_hub {
public:
    std::uint64_t listen(std::string event, std::string target, std::uint32_t callback_id);
    bool unlisten(std::string_view event, std::uint64_t id);
    [[nodiscard]] std::vector<subscription> listeners(std::string_view event, std::string_view target) const;
    // A new page starts with no subscriptions.
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<subscription> m_subscriptions;
    std::uint64_t m_next_id = 1;
};

}  // namespace tolvane::bridge
