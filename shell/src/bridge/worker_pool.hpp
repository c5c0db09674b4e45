// Threads that run the page's operations off the UI thread. It starts with a few and adds one
// whenever every thread is busy, up to a limit, so that operations that wait long (a stream from a
// local model, a dialog the writer keeps open) never hold up the short ones queued behind them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::bridge {

class worker_pool {
public:
    explicit worker_pool(unsigned threads, unsigned max_threads = 0);
    ~worker_pool();  // finishes queued work, then joins
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    // Anywhere.
    void submit(std::function<void()> task);
    // Anywhere: tasks queued or running.
    [[nodiscard]] std::size_t pending() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::size_t m_running = 0;
    std::size_t m_idle = 0;
    std::size_t m_max_threads = 0;
    std::vector<std::thread> m_threads;
};

}  // namespace tolvane::bridge
