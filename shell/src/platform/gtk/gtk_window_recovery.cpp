// When the page is gone or no longer answers: the application is loaded again at once, and a
// close request still closes the window. UI thread.
#include <iostream>

#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/webkit_compat.hpp"

namespace tolvane::platform::gtk {

namespace {

// How long a page that was told of a close request may take before the writer is asked.
constexpr guint close_answer_seconds = 5;

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "it crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "it used too much memory";
        default:
            return "it was ended";
    }
}

}  // namespace

void gtk_window::install_bridge_script(bool after_page_lost) {
    webkit_user_content_manager_remove_all_scripts(m_content_manager.get());
    const std::string& source = after_page_lost ? m_restarted_bridge_script : m_bridge_script;
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content_manager.get(), script);
    webkit_user_script_unref(script);
    m_restarted_script_installed = after_page_lost;
}

void gtk_window::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    std::cerr << "[Window] the page's process ended (" << termination_reason(reason)
              << "); the application is loaded again\n";
    // its subscriptions and callbacks went with it, so a close request now closes at once
    self->notify_page_changed();
    // the page loaded next tells the writer once; later loads are ordinary again
    self->install_bridge_script(true);
    webkit_web_view_load_uri(view, self->m_start_uri.c_str());
}

void gtk_window::after_load_finished() {
    if (m_restarted_script_installed) {
        install_bridge_script(false);
    }
}

void gtk_window::watch_close_request() {
    if (m_close_watch != 0 || m_view == nullptr) {
        return;
    }
    // A page that runs answers a script at once, then decides on the close itself (it may ask the
    // writer). A page that is stuck, or gone, never does.
    auto answered = std::make_shared<bool>(false);
    m_close_answered = answered;
    run_script_answered(m_view, "0", [answered] { *answered = true; });
    m_close_watch = g_timeout_add_seconds(close_answer_seconds, &gtk_window::on_close_unanswered, this);
}

gboolean gtk_window::on_close_unanswered(gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    self->m_close_watch = 0;
    if (self->m_window == nullptr || (self->m_close_answered && *self->m_close_answered)) {
        return G_SOURCE_REMOVE;
    }
    GtkWidget* ask = gtk_message_dialog_new(GTK_WINDOW(self->m_window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                            GTK_BUTTONS_NONE, "The page does not answer");
    gtk_window_set_title(GTK_WINDOW(ask), "Close Tolvane");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(ask),
        "The window was asked to close, but its page has not answered for %u seconds. Close it anyway? "
        "Changes that were not saved yet may be lost.",
        close_answer_seconds);
    gtk_dialog_add_buttons(GTK_DIALOG(ask), "_Wait", GTK_RESPONSE_CANCEL, "_Close Anyway", GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(ask), GTK_RESPONSE_CANCEL);
    const gint response = gtk_dialog_run(GTK_DIALOG(ask));
    gtk_widget_destroy(ask);
    if (response == GTK_RESPONSE_ACCEPT) {
        self->do_destroy();
    }
    return G_SOURCE_REMOVE;
}

void gtk_window::stop_close_watch() {
    if (m_close_watch != 0) {
        g_source_remove(m_close_watch);
        m_close_watch = 0;
    }
}

}  // namespace tolvane::platform::gtk
