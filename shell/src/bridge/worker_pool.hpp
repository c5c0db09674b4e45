// A few threads that run the page's operations off the UI thread.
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
    explicit worker_pool(unsigned threads);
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
    std::vector<std::thread> m_threads;
};

}  // namespace tolvane::bridge
