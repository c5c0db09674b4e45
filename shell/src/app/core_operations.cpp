/*
 * Registers the shell's own operations as handlers that check their JSON arguments, act, and
 * return an answer or an error message. The four window operations share window_call, which
 * differs only in the member function it is given and does its work on the UI thread. The two
 * event operations go straight to the event hub from the thread that runs the handler.
 */
#include "app/core_operations.hpp"

namespace tolvane {

using bridge::answer;
using nlohmann::json;

std::set<std::string, std::less<>> core_operation_names() {
    return {op::app_version,  op::window_start_dragging, op::window_toggle_maximize, op::window_close,
            op::window_destroy, op::event_listen,        op::event_unlisten};
}

namespace {

// The sign test comes before the conversions to unsigned types below, where -1 would turn into a
// huge id.
bool is_id(const json& v) { return v.is_number_integer() && v.get<std::int64_t>() >= 0; }

// The label a window call names; the main window when it names none.
std::string label_of(const bridge::call& c) {
    // A label that is not a string counts as absent, so the call falls back to the main window
    // instead of failing.
    if (c.args.is_object() && c.args.contains("label") && c.args["label"].is_string()) {
        return c.args["label"].get<std::string>();
    }
    return "main";
}

// Builds a handler that owns its copy of deps, since it runs long after registration has returned.
// The ui and events members are references even in the copy, so both objects must outlive the
// registry's handlers.
bridge::handler window_call(core_operation_deps deps, void (platform::window_host::*action)()) {
    return [deps = std::move(deps), action](const bridge::call& c, bridge::responder&) -> result<answer> {
        const std::string label = label_of(c);
        // Lookup and action share one UI-thread call, so the window cannot be destroyed there
        // between the two. The lambda borrows label and this frame by reference, which relies on
        // invoke_sync returning only when it has finished.
        const bool found = deps.ui.invoke_sync([&] {
            platform::window_host* w = deps.window(label);
            if (w == nullptr) {
                return false;
            }
            (w->*action)();
            return true;
        });
        if (!found) {
            return fail("window not found: " + label);
        }
        return answer{json(nullptr)};
    };
}

}  // namespace

void register_core_operations(bridge::operation_registry& registry, core_operation_deps deps) {
    registry.add(op::app_version, [version = deps.version](const bridge::call&, bridge::responder&) -> result<answer> {
        return answer{json(version)};
    });
    registry.add(op::window_start_dragging, window_call(deps, &platform::window_host::start_drag));
    registry.add(op::window_toggle_maximize, window_call(deps, &platform::window_host::toggle_maximize));
    registry.add(op::window_close, window_call(deps, &platform::window_host::request_close));
    registry.add(op::window_destroy, window_call(deps, &platform::window_host::destroy));

    // Keeps just a pointer to the hub, which must live as long as the handler.
    registry.add(op::event_listen, [events = &deps.events](const bridge::call& c, bridge::responder&) -> result<answer> {
        const json& a = c.args;
        if (!a.is_object() || !a.contains("event") || !a["event"].is_string() || !a.contains("handler") ||
            !is_id(a["handler"])) {
            return fail("event|listen needs an event name and a handler callback id");
        }
        // The target is optional and stays empty when the call gives no label as a string.
        std::string target;
        if (a.contains("target") && a["target"].is_object() && a["target"].contains("label") &&
            a["target"]["label"].is_string()) {
            target = a["target"]["label"].get<std::string>();
        }
        const auto id = events->listen(a["event"].get<std::string>(), target, a["handler"].get<std::uint32_t>());
        // The page needs this id later, as the eventId of event|unlisten.
        return answer{json(id)};
    });
    registry.add(op::event_unlisten, [events = &deps.events](const bridge::call& c, bridge::responder&) -> result<answer> {
        const json& a = c.args;
        if (!a.is_object() || !a.contains("event") || !a["event"].is_string() || !a.contains("eventId") ||
            !is_id(a["eventId"])) {
            return fail("event|unlisten needs an event name and an event id");
        }
        events->unlisten(a["event"].get<std::string>(), a["eventId"].get<std::uint64_t>());
        return answer{json(nullptr)};
    });
}

}  // namespace tolvane
