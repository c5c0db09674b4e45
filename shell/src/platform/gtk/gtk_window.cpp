// The main window: its toplevel, the GTK signals for closing and moving it, and what the
// window host asks of it. UI thread.
#include "platform/gtk/gtk_window.hpp"

#include <utility>

#include "app/startup_trace.hpp"
#include "platform/gtk/gtk_icon.hpp"
#include "platform/gtk/webkit_compat.hpp"

namespace tolvane::platform::gtk {

gtk_window::gtk_window(const window_request& request, std::function<void()> on_closed)
    : window_host(request.context.config.window.label),
      m_context(request.context),
      m_router(request.router),
      m_workers(request.workers),
      m_ui(request.ui),
      m_bridge_script(request.bridge_script),
      m_restarted_bridge_script(request.restarted_bridge_script),
      m_on_closed(std::move(on_closed)) {}

gtk_window::~gtk_window() {
    // The handlers go before the widget, so destroying it here does not call on_destroy on an
    // object that is halfway through its destructor.
    stop_close_watch();
    m_signals.clear();
    if (m_window != nullptr && !m_destroyed) {
        // The owner is letting go of the window itself, so it gets no closed notice.
        m_on_closed = nullptr;
        gtk_widget_destroy(m_window);
    }
}

result<std::unique_ptr<gtk_window>> gtk_window::create(const window_request& request, std::function<void()> on_closed) {
    std::unique_ptr<gtk_window> w(new gtk_window(request, std::move(on_closed)));
    // On failure the half-built object is deleted on return and on_closed is not called; the
    // caller gets the message instead.
    if (auto built = w->build(); !built) {
        return fail(built.message());
    }
    return w;
}

result<void> gtk_window::build() {
    const auto& cfg = m_context.config;
    // The web view comes first, as it is added to the window and has signals connected to it
    // below.
    if (auto view = build_web_view(); !view) {
        return fail(view.message());
    }

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(m_window);
    gtk_window_set_title(win, cfg.window.title.c_str());
    gtk_window_set_default_size(win, cfg.window.width, cfg.window.height);
    gtk_window_set_resizable(win, cfg.window.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(win, cfg.window.decorations ? TRUE : FALSE);
    gtk_window_set_deletable(win, cfg.window.closable ? TRUE : FALSE);
    // An icon that does not decode is skipped and the window opens without it. GTK takes its own
    // reference, so ours may end with this block.
    if (auto icon = decode_png(m_context.window_icon_png, m_context.window_icon_png_size)) {
        gtk_window_set_icon(win, icon.get());
    }
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    // until the web view draws its first frame the window shows this, not the desktop theme's white
    g_object_ptr<GtkCssProvider> window_css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(window_css.get(), "window { background-color: #212121; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_window), GTK_STYLE_PROVIDER(window_css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // Every handler gets this as its data, so the connections are kept in m_signals and cut before
    // the object dies.
    m_signals.emplace_back(m_window, g_signal_connect(m_window, "delete-event", G_CALLBACK(&gtk_window::on_delete), this));
    m_signals.emplace_back(m_window, g_signal_connect(m_window, "destroy", G_CALLBACK(&gtk_window::on_destroy), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "button-press-event",
                                                    G_CALLBACK(&gtk_window::on_button_press), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "button-release-event",
                                                    G_CALLBACK(&gtk_window::on_button_release), this));
    m_signals.emplace_back(m_view,
                           g_signal_connect(m_view, "motion-notify-event", G_CALLBACK(&gtk_window::on_motion), this));

    if (cfg.window.visible) {
        gtk_widget_show_all(m_window);
        if (cfg.window.focus) {
            gtk_window_present(win);
        }
        trace_startup_phase("window-shown");
    }
    m_start_uri = std::string(page_origin) + "/" + cfg.window.url;
    webkit_web_view_load_uri(m_view, m_start_uri.c_str());
    // the web and network processes are launched by this call
    trace_startup_phase("load-requested");
    return {};
}

// Runs when the user or do_request_close asks to close. FALSE lets GTK go on to destroy the
// window, which leads to on_destroy.
gboolean gtk_window::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    if (self->close_request_allowed()) {
        return FALSE;
    }
    // TRUE keeps the window: the page was told and decides, unless it does not answer
    self->watch_close_request();
    return TRUE;
}

void gtk_window::on_destroy(GtkWidget* /*widget*/, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    self->m_destroyed = true;
    self->stop_close_watch();
    // Clearing the pointers makes the later calls on this object do nothing, since they test for
    // null first.
    self->m_signals.clear();
    self->m_window = nullptr;
    self->m_view = nullptr;
    // Called last, when the state above is settled, because the callback belongs to the owner and
    // may end the main loop.
    if (self->m_on_closed) {
        self->m_on_closed();
    }
}

// Remembers where and with which button the press happened, in screen coordinates, for a drag the
// page may ask for later. A new press cancels an earlier request, and FALSE lets the web view
// handle the click as usual.
gboolean gtk_window::on_button_press(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    self->m_press_button = event->button;
    self->m_press_x = static_cast<gint>(event->x_root);
    self->m_press_y = static_cast<gint>(event->y_root);
    self->m_press_time = event->time;
    self->m_drag_armed = false;
    return FALSE;
}

gboolean gtk_window::on_button_release(GtkWidget* /*widget*/, GdkEventButton* /*event*/, gpointer self_ptr) {
    static_cast<gtk_window*>(self_ptr)->m_drag_armed = false;
    return FALSE;
}

gboolean gtk_window::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    if (!self->m_drag_armed || self->m_window == nullptr) {
        return FALSE;
    }
    // The state masks of buttons 1 to 5 are consecutive bits, so button 3 gives GDK_BUTTON1_MASK
    // << 2, which is GDK_BUTTON3_MASK. Any other button has no mask here; held is then 0 and the
    // drag is dropped below.
    const guint held = self->m_press_button >= 1 && self->m_press_button <= 5
                           ? (GDK_BUTTON1_MASK << (self->m_press_button - 1))
                           : 0;
    if ((event->state & held) == 0) {
        self->m_drag_armed = false;  // released before the page's request arrived
        return FALSE;
    }
    // Small movements leave the drag armed and go on to the page, so a click with a slightly
    // unsteady hand does not move the window.
    if (gtk_drag_check_threshold(widget, self->m_press_x, self->m_press_y, static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root)) == FALSE) {
        return FALSE;
    }
    // Disarmed before the window manager takes over, so further motion events do not start a
    // second move.
    self->m_drag_armed = false;
    // The move starts from the point of the press, not the current one, so the distance covered up
    // to the threshold is not lost.
    gtk_window_begin_move_drag(GTK_WINDOW(self->m_window), static_cast<gint>(self->m_press_button), self->m_press_x,
                               self->m_press_y, event->time);
    return TRUE;
}

// The request comes from the page after the press, so it only arms the drag and on_motion begins
// it. It needs a recorded press; one whose button is already up again is caught there by the
// button mask.
void gtk_window::do_start_drag() {
    // the window follows once the pointer moves past the drag threshold with the button held
    m_drag_armed = m_window != nullptr && m_press_button != 0;
}

void gtk_window::do_toggle_maximize() {
    if (m_window == nullptr) {
        return;
    }
    if (gtk_window_is_maximized(GTK_WINDOW(m_window)) != FALSE) {
        gtk_window_unmaximize(GTK_WINDOW(m_window));
    } else {
        gtk_window_maximize(GTK_WINDOW(m_window));
    }
}

// Restores a minimised window before raising it and asking for focus.
void gtk_window::present() {
    if (m_window != nullptr) {
        gtk_window_deiconify(GTK_WINDOW(m_window));
        gtk_window_present(GTK_WINDOW(m_window));
    }
}

// Takes the same way as the title bar's close button, through on_delete, so the page can still
// hold the window open.
void gtk_window::do_request_close() {
    if (m_window != nullptr) {
        gtk_window_close(GTK_WINDOW(m_window));
    }
}

// Skips on_delete and the page's say; on_destroy still runs and tells the owner.
void gtk_window::do_destroy() {
    if (m_window != nullptr) {
        gtk_widget_destroy(m_window);
    }
}

void gtk_window::do_run_page_script(const std::string& script) {
    // A script that arrives after the window was destroyed is dropped.
    if (m_view != nullptr) {
        run_script(m_view, script);
    }
}

}  // namespace tolvane::platform::gtk
