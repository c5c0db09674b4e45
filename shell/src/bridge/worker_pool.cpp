#include "bridge/worker_pool.hpp"

namespace tolvane::bridge {

worker_pool::worker_pool(unsigned threads) {
    for (unsigned i = 0; i < (threads == 0 ? 1 : threads); ++i) {
        m_threads.emplace_back([this] { run(); });
    }
}

worker_pool::~worker_pool() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads) {
        t.join();
    }
}

void worker_pool::submit(std::function<void()> task) {
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
}

std::size_t worker_pool::pending() const {
    const std::lock_guard lock(m_mutex);
    return m_queue.size() + m_running;
}

void worker_pool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
        }
        task();
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
}

}  // namespace tolvane::bridge
