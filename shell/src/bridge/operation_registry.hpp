// Operation name -> handler. Handlers run on a worker thread, never the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/result.hpp"
#include "bridge/call.hpp"

namespace tolvane::bridge {

// Lets a running operation send messages to a callback the page registered (progress, events).
// Callable from any thread; messages reach the page in the order sent.
class responder {
public:
    responder() = default;
    virtual ~responder() = default;
    responder(const responder&) = delete;
    responder& operator=(const responder&) = delete;
    virtual void emit(std::uint32_t callback_id, const nlohmann::json& message) = 0;
};

using handler = std::function<result<answer>(const call&, responder&)>;

class operation_registry {
public:
    // Anywhere. A second registration under the same name replaces the first.
    void add(std::string name, handler h);
    [[nodiscard]] bool contains(std::string_view name) const;
    // A copy, so that it can run on a worker without holding the registry.
    [[nodiscard]] handler find(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> names() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, handler, std::less<>> m_handlers;
};

}  // namespace tolvane::bridge
