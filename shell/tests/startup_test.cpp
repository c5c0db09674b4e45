/*
 * Covers the start of the application: the thread with a large stack, the context built from
 * configuration and assets, and the exit code and messages when a step fails. run_app_with takes
 * its steps as replaceable functions, so run_with fills in working defaults for the steps a test
 * leaves empty and records what they saw. The remaining tests build the context directly from the
 * fixture assets, or parse and compare versions.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <thread>

#include "app/app_context.hpp"
#include "app/run_app.hpp"
#include "app/startup_thread.hpp"

namespace tolvane {
namespace assets {
// Declared outside the unnamed namespace below, because inside it the name would refer to a
// different object, local to this source file.
extern const asset_index fixture_assets;
}
namespace {

// The locals are written on the new thread and read right after the call, so run_on_thread has to
// wait for the function to finish before it returns.
TEST(StartupThread, RunsWithAnEightMebibyteStackAndItsName) {
    std::size_t stack = 0;
    // Linux limits a thread name to 16 bytes with the terminating zero; "tolvane-startup" has 15
    // characters and just fits.
    char name[16] = {};
    std::thread::id id;
    ASSERT_TRUE(run_on_thread(startup_stack_size, "tolvane-startup", [&] {
        pthread_attr_t attr;
        // Reads the attributes of the running thread, so the stack size is the one really in use
        // and not the one asked for.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        id = std::this_thread::get_id();
    }));
    // 8 × 1024 × 1024 = 8388608. The real size below is compared with "at least", since the system
    // may give more than requested.
    EXPECT_EQ(startup_stack_size, 8388608U);
    EXPECT_GE(stack, startup_stack_size);
    EXPECT_STREQ(name, "tolvane-startup");
    EXPECT_NE(id, std::this_thread::get_id());
}

TEST(StartupThread, ReportsTheSystemErrorWhenNoThreadCanBeCreated) {
    bool ran = false;
    // Half of the largest size_t is more address space than a process can get, so creating the
    // thread fails and the function must not run.
    const auto r = run_on_thread(std::numeric_limits<std::size_t>::max() / 2, "too-big", [&] { ran = true; });
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.message().empty());
    EXPECT_FALSE(ran);
}

// Starts from the compiled configuration and replaces only the version, so a test can pass one
// that does not parse.
raw_app_config test_config(const char* version = "1.0.0") {
    raw_app_config raw = compiled_config();
    raw.version = version;
    return raw;
}

struct run_outcome {
    int code;
    std::string err;
    std::vector<std::string> services_at_build;
    bool context_on_other_thread = false;
    bool ran = false;
};

// Takes the steps by value, so filling the empty ones leaves the caller's copy alone. The default
// steps capture out by reference, which works because run_app_with is called before this function
// returns.
run_outcome run_with(startup_steps steps) {
    run_outcome out{};
    const auto main_id = std::this_thread::get_id();
    // An empty std::function converts to false, which is how a test says that it wants the default
    // for this step.
    if (!steps.run_thread) {
        steps.run_thread = run_on_thread;
    }
    if (!steps.build_context) {
        steps.build_context = [&] {
            out.context_on_other_thread = std::this_thread::get_id() != main_id;
            return build_app_context_from(test_config(), assets::fixture_assets);
        };
    }
    if (!steps.build_and_run) {
        steps.build_and_run = [&](app_builder& builder, const app_context&) -> result<void> {
            out.services_at_build = builder.services().names();
            out.ran = true;
            return {};
        };
    }
    std::ostringstream err;
    out.code = run_app_with(steps, err);
    out.err = err.str();
    return out;
}

TEST(RunApp, BuildsTheContextOnItsOwnThreadThenRunsWithTheElevenServices) {
    const auto out = run_with({});
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(out.err.empty()) << out.err;
    EXPECT_TRUE(out.context_on_other_thread);
    EXPECT_TRUE(out.ran);
    EXPECT_EQ(out.services_at_build.size(), 11U);
    // Pins the first and last names, so a change in the order of registration shows up even when
    // the count stays 11.
    EXPECT_EQ(out.services_at_build.front(), "updater");
    EXPECT_EQ(out.services_at_build.back(), "shell-open");
}

TEST(RunApp, FatalFailuresEndWithCode101AndAMessage) {
    struct row {
        const char* name;
        startup_steps steps;
        std::string expected_err;
    };
    // Each row replaces one step and leaves the others empty, so the failure comes from that step
    // alone. The messages are compared in full, line breaks included; the context failure prints
    // two lines, the cause first and then the general one.
    const row rows[] = {
        {"thread cannot be created",
         {[](std::size_t, const char*, std::function<void()>) -> result<void> {
              return fail("Resource temporarily unavailable");
          },
          {},
          {}},
         "failed to create a thread with an 8 MiB stack: Resource temporarily unavailable\n"},
        {"context fails",
         {{}, [] { return build_app_context_from(test_config("one.zero"), assets::fixture_assets); }, {}},
         "error while building the application context: the application version is invalid: not a semantic "
         "version: \"one.zero\"\n"
         "the application context failed while being created\n"},
        {"application fails",
         {{}, {}, [](app_builder&, const app_context&) -> result<void> {
              return fail("service \"dialogs\" failed to initialise: no portal");
          }},
         "error while running the application: service \"dialogs\" failed to initialise: no portal\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto out = run_with(r.steps);
        EXPECT_EQ(out.code, 101);
        EXPECT_EQ(out.err, r.expected_err);
        // In the first two rows the default last step is still in place, so false shows that it
        // was not reached after the earlier failure.
        EXPECT_FALSE(out.ran);
    }
}

TEST(AppContext, CarriesTheConfigurationAndThePolicyWithEveryScriptHash) {
    const auto ctx = build_app_context_from(test_config(), assets::fixture_assets);
    ASSERT_TRUE(ctx.ok()) << ctx.message();
    const auto& c = ctx.value();
    EXPECT_EQ(c.config.product_name, "Tolvane");
    EXPECT_EQ(c.config.version, "1.0.0");
    EXPECT_EQ(c.config.parsed_version, (semantic_version{1, 0, 0}));
    EXPECT_EQ(c.config.window.label, "main");
    EXPECT_EQ(c.config.window.url, "index.html");
    EXPECT_EQ(c.config.window.title, "Tolvane");
    EXPECT_EQ(c.config.window.width, 1024);
    EXPECT_EQ(c.config.window.height, 768);
    EXPECT_FALSE(c.config.window.file_drop_enabled);
    EXPECT_TRUE(c.config.window.decorations);
    EXPECT_EQ(c.config.updater.install_mode, "passive");
    EXPECT_EQ(c.config.updater.public_key.size(), 152U);
    ASSERT_EQ(c.script_hashes.size(), 2U);
    const auto& csp = c.content_security_policy;
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos);
    // the duplicate hash appears once in the policy
    const auto first = csp.find(c.script_hashes[0]);
    EXPECT_NE(first, std::string::npos);
    // Searches again from one character past the first match, so a second copy of the hash would
    // be found.
    EXPECT_EQ(csp.find(c.script_hashes[0], first + 1), std::string::npos);
    EXPECT_NE(csp.find("object-src 'none'"), std::string::npos);
    EXPECT_NE(csp.find("base-uri 'self'"), std::string::npos);
    EXPECT_NE(csp.find("connect-src *"), std::string::npos);
    EXPECT_EQ(csp.find("'unsafe-eval'"), std::string::npos);
    EXPECT_GT(c.window_icon_png_size, 8U);
}

TEST(AppContext, RefusesAStartPageThatIsNotInTheTable) {
    raw_app_config raw = test_config();
    raw.window.url = "start.html";
    const auto ctx = build_app_context_from(raw, assets::fixture_assets);
    ASSERT_FALSE(ctx.ok());
    EXPECT_NE(ctx.message().find("start.html"), std::string::npos);
}

TEST(SemanticVersion, Parsing) {
    struct row {
        const char* text;
        bool ok;
        // Compared only when ok is true; rows that must fail leave it at its default.
        semantic_version v;
    };
    const row rows[] = {
        {"1.0.0", true, {1, 0, 0}},        {"0.1.0", true, {0, 1, 0}},   {"10.20.30", true, {10, 20, 30}},
        {"1.2.3-beta.1", true, {1, 2, 3}}, {"1.2.3+build", true, {1, 2, 3}}, {"1.0", false, {}},
        {"1.0.0.0", false, {}},            {"01.0.0", false, {}},        {"v1.0.0", false, {}},
        {"", false, {}},                   {"1.0.0-", false, {}},        {"1..0", false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto v = parse_semantic_version(r.text);
        ASSERT_EQ(v.ok(), r.ok);
        if (r.ok) {
            // A pre-release or build suffix is accepted but does not affect this comparison:
            // 1.2.3-beta.1 and 1.2.3+build both equal {1, 2, 3}.
            EXPECT_EQ(v.value(), r.v);
        }
    }
    EXPECT_LT((semantic_version{1, 0, 0}), (semantic_version{1, 0, 1}));
    // The major number decides first, so 1.9.9 is below 2.0.0 although its other two numbers are
    // larger.
    EXPECT_LT((semantic_version{1, 9, 9}), (semantic_version{2, 0, 0}));
}

}  // namespace
}  // namespace tolvane
