// Needs a display (run under Xvfb): the GTK dispatcher and the window icon.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/app_context.hpp"
#include "platform/gtk/gtk_dispatcher.hpp"
#include "platform/gtk/gtk_icon.hpp"

namespace tolvane::platform::gtk {
namespace {

// Four threads post 200 numbered jobs each while the test thread turns the main loop, so 800 jobs
// must arrive. Order is checked per thread only, as the jobs of different threads may interleave
// freely.
TEST(GtkDispatcher, RunsPostsFromManyThreadsOnTheMainLoopInTheOrderEachThreadPosted) {
    gtk_dispatcher ui;
    constexpr int per_thread = 200;
    std::vector<std::vector<int>> seen(4);
    std::atomic<int> done{0};
    const auto main_id = std::this_thread::get_id();
    std::atomic<bool> off_main{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) {
                ui.post([&, t, i] {
                    if (std::this_thread::get_id() != main_id) {
                        off_main = true;
                    }
                    // seen has no lock: the jobs are meant to run one after another on the main
                    // thread, which reads it once they are done.
                    seen[static_cast<std::size_t>(t)].push_back(i);
                    ++done;
                });
            }
        });
    }
    // TRUE makes each iteration block until there is something to dispatch. The joins come after
    // the loop, so jobs are run while the threads are still posting.
    while (done < 4 * per_thread) {
        g_main_context_iteration(nullptr, TRUE);
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_FALSE(off_main);
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(per_thread));
        for (int i = 0; i < per_thread; ++i) {
            EXPECT_EQ(s[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST(GtkDispatcher, InvokeSyncFromAWorkerGivesTheUiThreadsValue) {
    gtk_dispatcher ui;
    const auto main_id = std::this_thread::get_id();
    std::atomic<bool> finished{false};
    bool on_main = false;
    std::thread worker([&] {
        on_main = ui.invoke_sync([&] { return std::this_thread::get_id() == main_id; });
        finished = true;
        // The job inside invoke_sync has run before finished is set, so the loop below may already
        // be asleep again; without this wake-up it could block with nothing left to dispatch.
        g_main_context_wakeup(nullptr);
    });
    while (!finished) {
        g_main_context_iteration(nullptr, TRUE);
    }
    worker.join();
    EXPECT_TRUE(on_main);
}

TEST(WindowIcon, TheBundledIconDecodesTo32By32Rgba) {
    const auto ctx = build_app_context();
    ASSERT_TRUE(ctx.ok()) << ctx.message();
    const auto img = default_window_icon(ctx.value());
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->width, 32);
    EXPECT_EQ(img->height, 32);
    EXPECT_EQ(img->rgba.size(), 4096U);
}

TEST(WindowIcon, BytesThatAreNoPngGiveNoIcon) {
    static const unsigned char not_png[] = "GIF89a not an icon";
    // sizeof counts the closing NUL too. decode_png gets readable bytes that lack the PNG
    // signature, then no bytes at all.
    EXPECT_FALSE(decode_png(not_png, sizeof not_png));
    EXPECT_FALSE(decode_png(nullptr, 0));
}

}  // namespace
}  // namespace tolvane::platform::gtk

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has taken its own flags out of argv before GTK sees it. Unlike gtk_init, this
    // call returns when there is no display, so the run can end with a reason and status 1.
    if (gtk_init_check(&argc, &argv) == FALSE) {
        std::fprintf(stderr, "these tests need a display\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
