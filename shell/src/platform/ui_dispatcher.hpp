// Hands work to the UI (main) thread. Every answer to the page goes back through here.
#pragma once

#include <functional>
#include <future>
#include <utility>

namespace tolvane::platform {

class ui_dispatcher {
public:
    ui_dispatcher() = default;
    virtual ~ui_dispatcher() = default;
    ui_dispatcher(const ui_dispatcher&) = delete;
    ui_dispatcher& operator=(const ui_dispatcher&) = delete;

    // Anywhere: queues fn to run on the UI thread, in the order posted.
    void post(std::function<void()> fn) { do_post(std::move(fn)); }

    // Worker threads only (never the UI thread): runs fn on the UI thread and waits for its value.
    template <typename F>
    auto invoke_sync(F&& fn) -> decltype(fn()) {
        using value_type = decltype(fn());
        auto task = std::make_shared<std::packaged_task<value_type()>>(std::forward<F>(fn));
        auto done = task->get_future();
        post([task] { (*task)(); });
        return done.get();
    }

protected:
    virtual void do_post(std::function<void()> fn) = 0;
};

}  // namespace tolvane::platform
