// The one authority that decides whether a call may run. Deny by default.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/result.hpp"
#include "bridge/call.hpp"

namespace tolvane::bridge {

class operation_registry;

class permission_checker {
public:
    permission_checker() = default;
    virtual ~permission_checker() = default;
    permission_checker(const permission_checker&) = delete;
    permission_checker& operator=(const permission_checker&) = delete;

    // Anywhere. Ok only when a grant covers this operation for the calling page.
    [[nodiscard]] virtual result<void> check(std::string_view operation, const call_origin& origin) const = 0;
};

// Grants a fixed list of operations to local pages of the window "main", and nothing else.
class fixed_list_checker final : public permission_checker {
public:
    fixed_list_checker(std::set<std::string, std::less<>> granted, const operation_registry& registry)
        : m_granted(std::move(granted)), m_registry(&registry) {}
    [[nodiscard]] result<void> check(std::string_view operation, const call_origin& origin) const override;

private:
    std::set<std::string, std::less<>> m_granted;
    const operation_registry* m_registry;
};

}  // namespace tolvane::bridge
