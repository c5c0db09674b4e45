/*
 * Tests the granted list first, then the calling page, and answers with the first refusal.
 */
#include "bridge/permission_checker.hpp"

#include "bridge/operation_registry.hpp"

namespace tolvane::bridge {

result<void> fixed_list_checker::check(std::string_view operation, const call_origin& origin) const {
    const std::string op(operation);
    if (!m_granted.contains(operation)) {
        // The registry only decides the wording here; a granted name without a handler passes this
        // check and is refused by the router.
        if (!m_registry->contains(operation)) {
            return fail("operation " + op + " not found");
        }
        return fail("operation " + op + " not allowed");
    }
    if (origin.kind != page_kind::local || origin.window_label != "main") {
        return fail("operation " + op + " not allowed on this page");
    }
    return {};
}

}  // namespace tolvane::bridge
