// Ordered list of services with unique names; registering a taken name replaces the earlier entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/service.hpp"

namespace tolvane {

class service_list {
public:
    // The earlier service of the same name is removed; the new one goes to the end.
    void add(std::unique_ptr<service> s);

    [[nodiscard]] service* find(std::string_view name) const;
    template <typename T>
    [[nodiscard]] T* find_as(std::string_view name) const {
        return dynamic_cast<T*>(find(name));
    }

    [[nodiscard]] std::vector<std::string> names() const;
    [[nodiscard]] std::size_t size() const noexcept { return m_services.size(); }

    // Initialises every service in list order; the first failure stops and is returned.
    result<void> initialise_all(service_context& ctx);

    // Once fixed (after the application is built) the list no longer changes.
    void fix() noexcept { m_fixed = true; }
    [[nodiscard]] bool fixed() const noexcept { return m_fixed; }

private:
    std::vector<std::unique_ptr<service>> m_services;
    bool m_fixed = false;
};

}  // namespace tolvane
