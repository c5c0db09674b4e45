/*
 * Runs queued tasks on threads that share one queue, one mutex and one condition variable. submit
 * queues a task, adds a thread if too few are idle, and wakes one; run loops on each thread until
 * the pool stops and the queue is empty.
 */
#include "bridge/worker_pool.hpp"

#include <algorithm>

namespace tolvane::bridge {

worker_pool::worker_pool(unsigned threads, unsigned max_threads) {
    const unsigned start = threads == 0 ? 1 : threads;
    // Leaving max_threads at 0 fixes the pool at its starting size.
    m_max_threads = std::max(start, max_threads);
    const std::lock_guard lock(m_mutex);
    for (unsigned i = 0; i < start; ++i) {
        m_threads.emplace_back([this] { run(); });
    }
}

worker_pool::~worker_pool() {
    {
        // The lock must be released before the joins, because the threads need it to finish.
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
        // With one idle thread and two queued tasks, 2 > 1 adds a thread if the limit allows.
        if (m_queue.size() > m_idle && m_threads.size() < m_max_threads && !m_stopping) {
            m_threads.emplace_back([this] { run(); });
        }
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
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty()) {
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
        }
        // Runs without the lock, so a task may itself call submit; an exception leaving it would
        // end the program.
        task();
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
}

}  // namespace tolvane::bridge
