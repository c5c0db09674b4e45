/*
 * Runs the application builder against a scripted platform and checks the start order, the failure
 * texts and what a close request does. Services and the host write their steps into one shared
 * journal, so a single list shows their relative order. The host hands out a recording window and
 * then, in place of a real event loop, calls the test's in_loop function with it. Window state has
 * to be copied out inside that function, because the window belongs to the code that asked for it
 * and may be gone once build_and_run returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/application.hpp"
#include "app/core_operations.hpp"
#include "bridge/operation_registry.hpp"
#include "fake_platform.hpp"

namespace tolvane {
namespace assets {
extern const asset_index fixture_assets;
}
namespace {

using testing::pumped_dispatcher;
using testing::recording_window;

struct journal {
    std::vector<std::string> steps;
};

// Journals its start and can fail on request. It holds the journal by reference, so the journal
// must outlive the service.
class step_service final : public service {
public:
    step_service(std::string name, journal& j, bool fails = false) : m_name(std::move(name)), m_journal(j), m_fails(fails) {}
    [[nodiscard]] std::string name() const override { return m_name; }
    result<void> initialise(service_context& ctx) override {
        // The suffix records that no window exists yet, so a window created too early would change
        // the journal text.
        m_journal.steps.push_back("init " + m_name + (ctx.main_window() == nullptr ? " (no window yet)" : ""));
        // the shell's own operations are there before any service starts
        if (!ctx.operations.contains(op::app_version)) {
            m_journal.steps.push_back("core operations missing");
        }
        if (m_fails) {
            return fail("no portal");
        }
        return {};
    }

private:
    std::string m_name;
    journal& m_journal;
    bool m_fails;
};

// Creates a recording window and, in the event loop, plays what the test asks for.
class scripted_host final : public platform::platform_host {
public:
    explicit scripted_host(journal& j) : m_journal(j) {}
    platform::ui_dispatcher& dispatcher() override { return ui; }
    result<std::unique_ptr<platform::window_host>> create_window(const platform::window_request& request) override {
        m_journal.steps.push_back("window " + request.context.config.window.label);
        // Kept ahead of the failure check, and copied because the request belongs to the caller.
        script = request.bridge_script;
        if (fail_window) {
            return fail("no web view");
        }
        auto w = std::make_unique<recording_window>();
        // Taken before the move below empties w; this pointer does not own the window.
        window = w.get();
        return std::unique_ptr<platform::window_host>(std::move(w));
    }
    result<void> run_event_loop() override {
        m_journal.steps.push_back("loop");
        // A test that sets no in_loop gets a loop that ends at once.
        if (in_loop) {
            in_loop(*window);
        }
        return {};
    }

    pumped_dispatcher ui;
    bool fail_window = false;
    std::string script;
    recording_window* window = nullptr;
    std::function<void(recording_window&)> in_loop;

private:
    journal& m_journal;
};

// Pairs the compiled configuration with the fixture's assets, so the window label "main" seen in
// these tests comes from that configuration.
app_context fixture_context() {
    raw_app_config raw = compiled_config();
    auto ctx = build_app_context_from(raw, assets::fixture_assets);
    EXPECT_TRUE(ctx.ok());
    return std::move(ctx.value());
}

TEST(Application, ServicesStartInOrderBeforeTheWindowThenTheLoopRuns) {
    journal j;
    app_builder builder;
    builder.services().add(std::make_unique<step_service>("first", j));
    builder.services().add(std::make_unique<step_service>("second", j));
    scripted_host host(j);
    const auto ctx = fixture_context();
    ASSERT_TRUE(builder.build_and_run(ctx, host).ok());
    EXPECT_EQ(j.steps, (std::vector<std::string>{"init first (no window yet)", "init second (no window yet)",
                                                 "window main", "loop"}));
    EXPECT_TRUE(builder.services().fixed());
    // the page script installs the bridge with the window's labels
    EXPECT_NE(host.script.find("function installShellBridge"), std::string::npos);
    EXPECT_NE(host.script.find(R"("windowLabel":"main")"), std::string::npos);
}

// The third service leaves no journal entry, nor do the window and the loop: the error ends the
// build before they are reached.
TEST(Application, TheFirstFailingServiceStopsTheBuild) {
    journal j;
    app_builder builder;
    builder.services().add(std::make_unique<step_service>("first", j));
    builder.services().add(std::make_unique<step_service>("broken", j, true));
    builder.services().add(std::make_unique<step_service>("third", j));
    scripted_host host(j);
    const auto ctx = fixture_context();
    const auto r = builder.build_and_run(ctx, host);
    ASSERT_FALSE(r.ok());
    // The service's own text, "no portal", comes back behind a prefix that names the service.
    EXPECT_EQ(r.message(), "service \"broken\" failed to initialise: no portal");
    EXPECT_EQ(j.steps, (std::vector<std::string>{"init first (no window yet)", "init broken (no window yet)"}));
}

TEST(Application, AWindowThatCannotBeCreatedFailsTheBuild) {
    journal j;
    app_builder builder;
    scripted_host host(j);
    host.fail_window = true;
    const auto ctx = fixture_context();
    const auto r = builder.build_and_run(ctx, host);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "the window could not be created: no web view");
}

// Subscribes to close requests while it starts, through the same operation the page calls.
class subscribing_service final : public service {
public:
    [[nodiscard]] std::string name() const override { return "subscriber"; }
    // Runs before the window and its page exist, so the operation is taken straight from the
    // registry and called directly, not through the router.
    result<void> initialise(service_context& ctx) override {
        // The operation's signature asks for a responder, but this service has no channel to
        // answer on, so messages are discarded.
        class no_channel final : public bridge::responder {
            void emit(std::uint32_t, const nlohmann::json&) override {}
        } responder;
        bridge::call c;
        c.operation = op::event_listen;
        // Handler 42 is the number that the script sent to the page must carry later.
        c.args = {{"event", "close-requested"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 42}};
        auto r = ctx.operations.find(op::event_listen)(c, responder);
        if (!r) {
            return fail(r.message());
        }
        return {};
    }
};

TEST(Application, CloseRequestClosesAtOnceWithoutSubscription) {
    journal j;
    app_builder builder;
    scripted_host host(j);
    // Starts as the opposite of the expected value, so a loop that never runs fails the test.
    bool open_after = true;
    host.in_loop = [&](recording_window& w) {
        w.user_close_request();
        open_after = w.open;
    };
    const auto ctx = fixture_context();
    ASSERT_TRUE(builder.build_and_run(ctx, host).ok());
    EXPECT_FALSE(open_after);
}

TEST(Application, CloseRequestWithASubscriptionKeepsTheWindowAndTellsThePage) {
    journal j;
    app_builder builder;
    builder.services().add(std::make_unique<subscribing_service>());
    scripted_host host(j);
    bool open_after = false;
    std::vector<std::string> scripts;
    host.in_loop = [&](recording_window& w) {
        w.user_close_request();
        open_after = w.open;
        // Messages to the page go through the dispatcher's queue, so it is drained before the
        // scripts are copied.
        host.ui.drain();
        scripts = w.scripts;
    };
    const auto ctx = fixture_context();
    ASSERT_TRUE(builder.build_and_run(ctx, host).ok());
    EXPECT_TRUE(open_after);
    ASSERT_EQ(scripts.size(), 1U);
    // 42 is the subscriber's handler, and the 1 after it is the number of the first message sent
    // to that handler.
    EXPECT_EQ(scripts[0], bridge::router::delivery_script(
                              42, 1, {{"event", "close-requested"}, {"id", 1}, {"payload", nullptr}}));
}

TEST(Application, ANewPageStartsWithoutSubscriptions) {
    journal j;
    app_builder builder;
    builder.services().add(std::make_unique<subscribing_service>());
    scripted_host host(j);
    bool open_after = true;
    host.in_loop = [&](recording_window& w) {
        // The new page drops the subscription made at start, so the close request finds no
        // listener and the window closes as if nobody had subscribed.
        w.new_page();
        w.user_close_request();
        open_after = w.open;
    };
    const auto ctx = fixture_context();
    ASSERT_TRUE(builder.build_and_run(ctx, host).ok());
    EXPECT_FALSE(open_after);
}

}  // namespace
}  // namespace tolvane
