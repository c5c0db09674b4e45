// Test doubles for the platform: a dispatcher the test thread pumps, and a window that records.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform_host.hpp"
#include "platform/ui_dispatcher.hpp"
#include "platform/window_host.hpp"

namespace tolvane::testing {

// Work posted from any thread lands in m_queue under m_mutex, and only a thread that calls
// pump_until or drain takes it out, oldest first. Jobs run with the mutex released, so a job may
// itself post.
class pumped_dispatcher final : public platform::ui_dispatcher {
public:
    // Runs queued work on the calling thread (the test's "UI thread") until pred holds.
    template <typename Pred>
    bool pump_until(Pred pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::unique_lock lock(m_mutex);
        // pred is evaluated with m_mutex held, so it must not post here. It is looked at again
        // after each job; a change made by another thread without a post shows only after the next
        // job or at the timeout.
        while (!pred()) {
            if (!m_wake.wait_until(lock, end, [&] { return !m_queue.empty(); })) {
                // Time ran out with an empty queue; pred gets one last look, since its state may
                // have changed without a post.
                return pred();
            }
            auto fn = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
        return true;
    }
    // Runs whatever is queued now.
    void drain() {
        // The queue is looked at afresh on each round, so work posted by a job runs in this same
        // call.
        for (;;) {
            std::function<void()> fn;
            {
                const std::lock_guard lock(m_mutex);
                if (m_queue.empty()) {
                    return;
                }
                fn = std::move(m_queue.front());
                m_queue.pop_front();
            }
            fn();
        }
    }

protected:
    void do_post(std::function<void()> fn) override {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(fn));
        }
        m_wake.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
};

class recording_window final : public platform::window_host {
public:
    explicit recording_window(std::string label = "main") : window_host(std::move(label)) {}
    std::vector<std::string> actions;
    std::vector<std::string> scripts;
    bool open = true;

    // What the platform does when the user asks to close the window.
    void user_close_request() { do_request_close(); }
    void new_page() { notify_page_changed(); }

protected:
    void do_start_drag() override { actions.emplace_back("drag"); }
    void do_toggle_maximize() override { actions.emplace_back("maximize"); }
    void do_request_close() override {
        // Recorded before the outcome is known, so a refused close still shows in actions while
        // open stays true.
        actions.emplace_back("close-request");
        if (close_request_allowed()) {
            open = false;
        }
    }
    // Closes without asking close_request_allowed().
    void do_destroy() override {
        actions.emplace_back("destroy");
        open = false;
    }
    void do_run_page_script(const std::string& script) override { scripts.push_back(script); }
};

}  // namespace tolvane::testing
