/*
 * Keeps the services in registration order under unique names. Order matters twice: services
 * initialise in it, and a replaced service loses its old place to the new one at the end.
 */
#include "app/service_list.hpp"

#include <algorithm>

namespace tolvane {

void service_list::add(std::unique_ptr<service> s) {
    // A refused service is destroyed on return, without an error to the caller.
    if (m_fixed || !s) {
        return;
    }
    const std::string name = s->name();
    std::erase_if(m_services, [&](const auto& existing) { return existing->name() == name; });
    m_services.push_back(std::move(s));
}

service* service_list::find(std::string_view name) const {
    const auto it = std::find_if(m_services.begin(), m_services.end(),
                                 [&](const auto& s) { return s->name() == name; });
    return it == m_services.end() ? nullptr : it->get();
}

std::vector<std::string> service_list::names() const {
    std::vector<std::string> out;
    out.reserve(m_services.size());
    for (const auto& s : m_services) {
        out.push_back(s->name());
    }
    return out;
}

result<void> service_list::initialise_all(service_context& ctx) {
    // Services before the failing one stay initialised; nothing is rolled back.
    for (const auto& s : m_services) {
        auto r = s->initialise(ctx);
        if (!r) {
            return fail("service \"" + s->name() + "\" failed to initialise: " + r.message());
        }
    }
    return {};
}

}  // namespace tolvane
