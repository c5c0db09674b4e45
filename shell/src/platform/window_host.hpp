// The one window with its web view, as the core sees it. All calls on the UI thread.
#pragma once

#include <functional>
#include <string>

namespace tolvane::platform {

class window_host {
public:
    window_host() = default;
    virtual ~window_host() = default;
    window_host(const window_host&) = delete;
    window_host& operator=(const window_host&) = delete;

    [[nodiscard]] const std::string& label() const noexcept { return m_label; }

    // Moves the window with the mouse from the press that started it until the button is released.
    void start_drag() { do_start_drag(); }
    void toggle_maximize() { do_toggle_maximize(); }
    // Asks to close as the user does: the close-request handler decides.
    void request_close() { do_request_close(); }
    // Closes without asking.
    void destroy() { do_destroy(); }
    // Runs a script in the top frame of the current page.
    void run_page_script(const std::string& script) { do_run_page_script(script); }

    // Called on every close request; true keeps the window open (the page was told instead).
    void set_close_request_handler(std::function<bool()> handler) { m_close_handler = std::move(handler); }
    // Called when a new document replaces the page (its subscriptions and callbacks are gone).
    void set_page_change_handler(std::function<void()> handler) { m_page_handler = std::move(handler); }
    // Called with an outside address the main view was asked to show; the view stays on the page.
    void set_outside_navigation_handler(std::function<void(const std::string&)> handler) {
        m_outside_handler = std::move(handler);
    }

protected:
    explicit window_host(std::string label) : m_label(std::move(label)) {}

    // For implementations: whether a close request may go ahead.
    bool close_request_allowed() { return !m_close_handler || !m_close_handler(); }
    void notify_page_changed() {
        if (m_page_handler) {
            m_page_handler();
        }
    }
    void open_outside(const std::string& url) {
        if (m_outside_handler) {
            m_outside_handler(url);
        }
    }

    virtual void do_start_drag() = 0;
    virtual void do_toggle_maximize() = 0;
    virtual void do_request_close() = 0;
    virtual void do_destroy() = 0;
    virtual void do_run_page_script(const std::string& script) = 0;

private:
    std::string m_label;
    std::function<bool()> m_close_handler;
    std::function<void()> m_page_handler;
    std::function<void(const std::string&)> m_outside_handler;
};

}  // namespace tolvane::platform
