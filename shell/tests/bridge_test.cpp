/*
 * Tests the path of a page call through the router: origin and grant are checked, a worker runs
 * the registered operation, and the reply comes back on the UI thread. Two fixtures share that
 * shape. One uses small test operations to reach the refusals and failures, the other registers
 * the core operations against a recording window. Replies and channel messages wait in the pumped
 * dispatcher's queue, so a test has to pump or drain it before it looks at results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "app/core_operations.hpp"
#include "bridge/router.hpp"
#include "fake_platform.hpp"

namespace tolvane::bridge {
namespace {

using nlohmann::json;
using testing::pumped_dispatcher;
using testing::recording_window;

// Gives the origin that the router accepts, a local page in window "main"; a test changes one
// origin field to get a refusal.
call local_call(std::string op, json args = json::object()) {
    call c;
    c.operation = std::move(op);
    c.args = std::move(args);
    c.origin = {"main", "main", page_kind::local};
    return c;
}

class RouterTest : public ::testing::Test {
protected:
    RouterTest() : workers(2) {
        registry.add("test|echo", [this](const call& c, responder&) -> result<answer> {
            // Written on the worker and read by the test after the reply has arrived.
            worker_thread = std::this_thread::get_id();
            return answer{c.args};
        });
        registry.add("test|fails", [](const call&, responder&) -> result<answer> { return fail("disk full"); });
        registry.add("test|throws", [](const call&, responder&) -> result<answer> {
            throw std::runtime_error("bad state");
        });
        registry.add("test|bytes", [](const call& c, responder&) -> result<answer> { return answer{c.body}; });
        // Emits both messages before it returns, so the reply can report them in its channel
        // marks.
        registry.add("test|progress", [](const call& c, responder& r) -> result<answer> {
            const auto channel = c.args["onEvent"].get<std::uint32_t>();
            r.emit(channel, {{"event", "Started"}});
            r.emit(channel, {{"event", "Finished"}});
            return answer{json("done")};
        });
        registry.add("test|hidden", [](const call&, responder&) -> result<answer> { return answer{json(1)}; });
        // The list and the registry differ in two places: test|hidden is registered but not
        // granted, and test|granted-only is granted but has no handler.
        checker = std::make_shared<fixed_list_checker>(
            std::set<std::string, std::less<>>{"test|echo", "test|fails", "test|throws", "test|bytes", "test|progress",
                                               "test|granted-only"},
            registry);
        r.emplace(registry, checker, workers, ui);
        r->set_page_sink([this](const std::string& s) { page.push_back(s); });
    }

    reply run(call c) {
        // The reply arrives through the dispatcher, so the test thread pumps it until got is set.
        // If no reply comes, the expectation fails and a default reply is returned, which keeps
        // the caller from reading an empty optional.
        std::optional<reply> got;
        r->dispatch(std::move(c), [&](reply rep) { got = std::move(rep); });
        EXPECT_TRUE(ui.pump_until([&] { return got.has_value(); }));
        return got.value_or(reply{});
    }

    operation_registry registry;
    worker_pool workers;
    pumped_dispatcher ui;
    std::shared_ptr<fixed_list_checker> checker;
    // Built from the registry, workers and dispatcher and declared after them, so it is destroyed
    // before they are.
    std::optional<router> r;
    std::vector<std::string> page;
    std::thread::id worker_thread;
};

TEST_F(RouterTest, RunsAGrantedOperationOnAWorkerAndAnswersOnTheUiThread) {
    const auto rep = run(local_call("test|echo", {{"a", 1}}));
    ASSERT_TRUE(rep.ok) << rep.error;
    EXPECT_EQ(std::get<json>(rep.value), (json{{"a", 1}}));
    // A default id would mean that the handler never stored one, and the next check would then
    // pass for the wrong reason.
    EXPECT_NE(worker_thread, std::thread::id{});
    EXPECT_NE(worker_thread, std::this_thread::get_id());
}

TEST_F(RouterTest, RefusalsAndFailuresComeBackAsErrorText) {
    struct row {
        const char* name;
        call c;
        std::string error;
    };
    // The operation itself is granted, so in this call and the next the changed origin is the one
    // reason left for a refusal.
    call remote = local_call("test|echo");
    remote.origin.kind = page_kind::remote;
    call other_window = local_call("test|echo");
    other_window.origin.window_label = "second";
    // An unknown name and a granted one without a handler get different texts, so a misspelt call
    // and an unbuilt operation can be told apart. A returned failure passes its text on unchanged,
    // while an exception is turned into an error reply with the operation's name in front.
    const row rows[] = {
        {"unknown operation", local_call("nothing|here"), "operation nothing|here not found"},
        {"registered but not granted", local_call("test|hidden"), "operation test|hidden not allowed"},
        {"granted but not built", local_call("test|granted-only"), "operation test|granted-only is not implemented"},
        {"page of another origin", remote, "operation test|echo not allowed on this page"},
        {"another window", other_window, "operation test|echo not allowed on this page"},
        {"operation fails", local_call("test|fails"), "disk full"},
        {"operation throws", local_call("test|throws"), "operation test|throws failed: bad state"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto rep = run(row.c);
        EXPECT_FALSE(rep.ok);
        EXPECT_EQ(rep.error, row.error);
    }
}

TEST_F(RouterTest, DeniesEverythingWithoutAChecker) {
    // No checker means no grants: test|echo, allowed until now, is refused.
    r->set_checker(nullptr);
    const auto rep = run(local_call("test|echo"));
    EXPECT_FALSE(rep.ok);
    EXPECT_EQ(rep.error, "operation test|echo not allowed");
}

TEST_F(RouterTest, PassesRawBytesThroughAsBytes) {
    call c = local_call("test|bytes");
    c.raw = true;
    // The 0 and 255 show that the body is not handled as text on the way.
    c.body = {0, 1, 2, 255};
    const auto rep = run(c);
    ASSERT_TRUE(rep.ok);
    EXPECT_EQ(std::get<bytes>(rep.value), (bytes{0, 1, 2, 255}));
}

TEST_F(RouterTest, ChannelMessagesReachThePageInOrderAndTheReplyMarksThem) {
    const auto rep = run(local_call("test|progress", {{"onEvent", 9}}));
    ASSERT_TRUE(rep.ok);
    // run stops pumping once the reply is there; draining delivers whatever is still queued.
    ui.drain();
    ASSERT_EQ(page.size(), 2U);
    EXPECT_EQ(page[0], router::delivery_script(9, 1, {{"event", "Started"}}));
    EXPECT_EQ(page[1], router::delivery_script(9, 2, {{"event", "Finished"}}));
    // The mark for channel 9 is 2, the number of the last message sent on it, so the receiver can
    // tell whether messages are still due.
    EXPECT_EQ(rep.channel_marks, (std::map<std::uint32_t, std::uint64_t>{{9, 2}}));
}

TEST_F(RouterTest, MessagesForAReplacedPageAreDropped) {
    // Still queued when the page changes, so the drain below must not deliver it.
    r->emit(3, "old page");
    r->page_changed();
    r->emit(3, "new page");
    ui.drain();
    ASSERT_EQ(page.size(), 1U);
    // numbering starts again for the new page
    EXPECT_EQ(page[0], router::delivery_script(3, 1, "new page"));
}

TEST(DeliveryScript, EscapesTheMessageAsJson) {
    // The quote is escaped for the JSON string, and U+2028 is written as an escape because older
    // JavaScript takes it for a line break inside a string. The </script> text stays as it is.
    EXPECT_EQ(router::delivery_script(4, 2, "a\"</script>\u2028"),
              "window.shellBridge&&window.shellBridge.__deliver(4,2,\"a\\\"</script>\\u2028\");");
}

class CoreOperationsTest : public ::testing::Test {
protected:
    CoreOperationsTest() : workers(2) {
        // The lookup gives null for a closed window as well as for another label, so main cannot
        // be found again until open is set.
        register_core_operations(registry, {"1.0.0", ui, events, [this](const std::string& label) {
                                                return label == "main" && window.open ? &window : nullptr;
                                            }});
        r.emplace(registry, std::make_shared<fixed_list_checker>(core_operation_names(), registry), workers, ui);
    }
    reply run(call c) {
        std::optional<reply> got;
        r->dispatch(std::move(c), [&](reply rep) { got = std::move(rep); });
        EXPECT_TRUE(ui.pump_until([&] { return got.has_value(); }));
        return got.value_or(reply{});
    }

    operation_registry registry;
    event_hub events;
    worker_pool workers;
    pumped_dispatcher ui;
    recording_window window;
    std::optional<router> r;
};

TEST_F(CoreOperationsTest, AppVersionIsTheConfiguredVersion) {
    const auto rep = run(local_call(op::app_version));
    ASSERT_TRUE(rep.ok);
    EXPECT_EQ(std::get<json>(rep.value), "1.0.0");
}

TEST_F(CoreOperationsTest, WindowOperationsActOnTheNamedWindowOnTheUiThread) {
    for (const char* o : {op::window_start_dragging, op::window_toggle_maximize, op::window_close}) {
        EXPECT_TRUE(run(local_call(o, {{"label", "main"}})).ok) << o;
    }
    EXPECT_EQ(window.actions, (std::vector<std::string>{"drag", "maximize", "close-request"}));
    EXPECT_FALSE(window.open);  // nobody listens, so the request closed it
    // Opened again because the lookup would not return a closed window to the destroy call for
    // main below.
    window.open = true;
    const auto missing = run(local_call(op::window_destroy, {{"label", "other"}}));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "window not found: other");
    EXPECT_TRUE(run(local_call(op::window_destroy, {{"label", "main"}})).ok);
    EXPECT_FALSE(window.open);
}

TEST_F(CoreOperationsTest, ListenAndUnlistenCloseRequests) {
    const auto listened = run(local_call(
        op::event_listen, {{"event", "close-requested"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 5}}));
    ASSERT_TRUE(listened.ok) << listened.error;
    // This id, not the handler number 5, is what unlisten takes.
    const auto id = std::get<json>(listened.value).get<std::uint64_t>();
    // Listeners are found by event and window label together, so main has one and "other" has
    // none.
    auto subs = events.listeners(close_requested_event, "main");
    ASSERT_EQ(subs.size(), 1U);
    EXPECT_EQ(subs[0].callback_id, 5U);
    EXPECT_TRUE(events.listeners(close_requested_event, "other").empty());

    EXPECT_TRUE(run(local_call(op::event_unlisten, {{"event", "close-requested"}, {"eventId", id}})).ok);
    EXPECT_TRUE(events.listeners(close_requested_event, "main").empty());

    // The target and handler are left out, and the call must fail instead of subscribing with
    // defaults.
    const auto bad = run(local_call(op::event_listen, {{"event", "close-requested"}}));
    EXPECT_FALSE(bad.ok);
}

}  // namespace
}  // namespace tolvane::bridge
