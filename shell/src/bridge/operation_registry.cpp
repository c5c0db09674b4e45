/*
 * Stores handlers by operation name under one mutex. The lock covers only the lookup or the
 * change, so a handler runs on its copy even if add replaces it meanwhile.
 */
#include "bridge/operation_registry.hpp"

namespace tolvane::bridge {

void operation_registry::add(std::string name, handler h) {
    const std::lock_guard lock(m_mutex);
    m_handlers.insert_or_assign(std::move(name), std::move(h));
}

bool operation_registry::contains(std::string_view name) const {
    const std::lock_guard lock(m_mutex);
    return m_handlers.find(name) != m_handlers.end();
}

handler operation_registry::find(std::string_view name) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_handlers.find(name);
    // An unknown name gives an empty handler, which the caller must test, since calling an empty
    // std::function throws.
    return it == m_handlers.end() ? handler{} : it->second;
}

std::vector<std::string> operation_registry::names() const {
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [name, h] : m_handlers) {
        out.push_back(name);
    }
    return out;
}

}  // namespace tolvane::bridge
