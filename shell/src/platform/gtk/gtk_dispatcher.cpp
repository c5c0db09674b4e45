/*
 * Collects posted functions in a queue under a mutex and runs them in order from one idle source
 * on the GLib main loop. The queue is swapped out before running, so a function can post again
 * without deadlock and lands in the next batch.
 */
#include "platform/gtk/gtk_dispatcher.hpp"

#include <glib.h>

namespace tolvane::platform::gtk {

gtk_dispatcher::~gtk_dispatcher() {
    const std::lock_guard lock(m_mutex);
    if (m_source != 0) {
        g_source_remove(m_source);
    }
}

void gtk_dispatcher::do_post(std::function<void()> fn) {
    const std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(fn));
    if (m_source == 0) {
        m_source = g_idle_add_full(G_PRIORITY_DEFAULT, &gtk_dispatcher::drain, this, nullptr);
    }
}

int gtk_dispatcher::drain(void* self_ptr) {
    auto* self = static_cast<gtk_dispatcher*>(self_ptr);
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard lock(self->m_mutex);
        batch.swap(self->m_queue);
        self->m_source = 0;
    }
    for (auto& fn : batch) {
        fn();
    }
    return G_SOURCE_REMOVE;
}

}  // namespace tolvane::platform::gtk
