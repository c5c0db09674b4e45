#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

#include "bridge/worker_pool.hpp"

namespace tolvane::bridge {
namespace {

// Operations that wait long (a stream, a dialog) must not keep a short one from running.
TEST(WorkerPool, AShortTaskRunsWhileEveryStartingThreadWaits) {
    for (const unsigned start : {1u, 4u}) {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<int> short_done;
        std::atomic<int> long_finished{0};
        {
            worker_pool pool(start, 16);
            for (unsigned i = 0; i < start + 2; ++i) {
                pool.submit([released, &long_finished] {
                    released.wait();
                    ++long_finished;
                });
            }
            pool.submit([&] { short_done.set_value(long_finished.load()); });
            // without a thread of its own this wait never ends (and the test runner's limit fails it)
            EXPECT_EQ(short_done.get_future().get(), 0) << "the short task ran only after the long ones, start " << start;
            release.set_value();
        }
        EXPECT_EQ(long_finished.load(), static_cast<int>(start + 2));
    }
}

TEST(WorkerPool, FinishesQueuedWorkBeforeItGoes) {
    std::vector<int> done;
    std::mutex mutex;
    {
        worker_pool pool(2, 2);
        for (int i = 0; i < 20; ++i) {
            pool.submit([&, i] {
                const std::lock_guard lock(mutex);
                done.push_back(i);
            });
        }
    }
    EXPECT_EQ(done.size(), 20u);
}

}  // namespace
}  // namespace tolvane::bridge
