// The core's router with the compiled-in permission set and the services' handlers in place:
// operation x origin through the real dispatch path.
#include <gtest/gtest.h>

#include <future>

#include "bridge/router.hpp"
#include "bridge_fakes.hpp"
#include "services/file_system_service.hpp"
#include "services/permission_set.hpp"
#include "test_folder.hpp"

namespace tolvane {
namespace {

using testing::inline_dispatcher;
using testing::temp_folder;

struct routed_case {
    const char* name;
    const char* operation;
    bridge::call_origin origin;
    const char* error;
};

TEST(RoutedCalls, PassTheOneCheckerBeforeAnyHandlerRuns) {
    temp_folder folder;
    // The router and the file handlers share this one authority, so the operation check and the
    // path check follow the same permission set.
    auto authority = std::make_shared<permission_authority>(permission_set::compiled(folder.path()));
    bridge::operation_registry registry;
    services::register_file_operations(registry, authority);
    bridge::worker_pool workers(2);
    inline_dispatcher ui;
    // Declared last, so it is destroyed before the pool, the dispatcher and the registry it was
    // built with.
    bridge::router router(registry, authority, workers, ui);

    const std::string local_file = (folder.path() / "direct.txt").string();
    testing::write_text(folder.path() / "direct.txt", "local");
    const bridge::call_origin app{"main", "main", bridge::page_kind::local};
    // The rows fix the order of the answers. fs|format is unknown and stops at the permission
    // check, while tray|set_tooltip passes that check and fails only because no handler was
    // registered for it.
    const std::vector<routed_case> cases = {
        {"granted and built", services::op_read_text_file, app, nullptr},
        {"granted, never called by the page", "tray|set_tooltip", app, "operation tray|set_tooltip is not implemented"},
        {"unknown", "fs|format", app, "operation fs|format not found"},
        {"other origin",
         services::op_read_text_file,
         {"main", "main", bridge::page_kind::remote},
         "operation fs|read_text_file not allowed on this page"},
        {"other window",
         services::op_read_text_file,
         {"popup", "popup", bridge::page_kind::local},
         "operation fs|read_text_file not allowed on this page"},
    };
    for (const auto& c : cases) {
        bridge::call call = testing::json_call(c.operation, {{"path", local_file}});
        call.origin = c.origin;
        std::promise<bridge::reply> replied;
        router.dispatch(std::move(call), [&](bridge::reply r) { replied.set_value(std::move(r)); });
        // Blocks until the reply arrives, on whichever thread that happens, so the promise
        // captured by reference outlives its use. A promise takes one value, so a second reply
        // would throw.
        const auto r = replied.get_future().get();
        if (c.error == nullptr) {
            // Must hold before the bytes are taken out, since std::get throws when the variant
            // holds another type.
            ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
            const auto& bytes = std::get<bridge::bytes>(r.value);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "local") << c.name;
        } else {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.error, c.error) << c.name;
        }
    }
}

}  // namespace
}  // namespace tolvane
