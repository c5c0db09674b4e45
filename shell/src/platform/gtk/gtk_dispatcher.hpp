// Posts work to the GTK main loop, strictly in the order posted.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/ui_dispatcher.hpp"

namespace tolvane::platform::gtk {

class gtk_dispatcher final : public ui_dispatcher {
public:
    gtk_dispatcher() = default;
    ~gtk_dispatcher() override;
    gtk_dispatcher(const gtk_dispatcher&) = delete;
    gtk_dispatcher& operator=(const gtk_dispatcher&) = delete;

protected:
    void do_post(std::function<void()> fn) override;

private:
    static int drain(void* self);

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
    unsigned m_source = 0;
};

}  // namespace tolvane::platform::gtk
