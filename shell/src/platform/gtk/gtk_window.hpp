// The main window on GTK 3 with its WebKitGTK web view, the page scheme and the bridge transport.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "app/result.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform_host.hpp"

namespace tolvane::platform::gtk {

// The pages' fixed origin; local storage is keyed by it, so it never changes.
inline constexpr const char* page_scheme = "tolvane";
inline constexpr const char* page_origin = "tolvane://localhost";
inline constexpr const char* ipc_scheme = "tolvane-ipc";

// A bridge call whose body is being read off the UI thread.
struct ipc_body_read {
    g_object_ptr<GInputStream> stream;
    bool json = false;
    bridge::call c;
    std::string parse_error;
    bridge::router* router = nullptr;
    std::function<void(bridge::reply)> done;
};

class gtk_window final : public window_host {
public:
    // UI thread. The window is shown and its start page requested before this returns.
    static result<std::unique_ptr<gtk_window>> create(const window_request& request, std::function<void()> on_closed);
    ~gtk_window() override;
    gtk_window(const gtk_window&) = delete;
    // Brings the window to the front, also from a minimised state.
    void present();
    gtk_window& operator=(const gtk_window&) = delete;

protected:
    void do_start_drag() override;
    void do_toggle_maximize() override;
    void do_request_close() override;
    void do_destroy() override;
    void do_run_page_script(const std::string& script) override;

private:
    gtk_window(const window_request& request, std::function<void()> on_closed);
    result<void> build();

    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_button_release(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self);

    // The web view and what the page may do in it (gtk_window_view.cpp).
    result<void> build_web_view();
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* failing_uri, GError* error,
                                   gpointer self);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    static gboolean on_download_destination(WebKitDownload* download, gchar* suggested_name, gpointer self);
    static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
    static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                    WebKitHitTestResult* hit, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_popup_ready(WebKitWebView* popup, gpointer self);
    static void on_popup_close(WebKitWebView* popup, gpointer unused);
#ifdef TOLVANE_WEBDRIVER
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession* session, gpointer self);
#endif

    // The application's pages from the asset table (gtk_window_assets.cpp).
    static void on_page_request(WebKitURISchemeRequest* request, gpointer self);
    void serve_page(WebKitURISchemeRequest* request);

    // The bridge's calls and answers (gtk_window_bridge.cpp).
    static void on_ipc_request(WebKitURISchemeRequest* request, gpointer self);
    // UI thread: the body of a call has been read; the call goes to the router.
    static void on_ipc_body_read(GObject* source, GAsyncResult* result, gpointer unused);
    void serve_ipc(WebKitURISchemeRequest* request);
    [[nodiscard]] bool top_document_is_local() const;

    // When the page is gone or stuck (gtk_window_recovery.cpp).
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static gboolean on_close_unanswered(gpointer self);
    void install_bridge_script(bool after_page_lost);
    void after_load_finished();
    void watch_close_request();
    void stop_close_watch();

    const app_context& m_context;
    bridge::router& m_router;
    bridge::worker_pool& m_workers;
    ui_dispatcher& m_ui;
    std::string m_bridge_script;
    std::string m_restarted_bridge_script;
    std::string m_start_uri;
    bool m_restarted_script_installed = false;
    guint m_close_watch = 0;  // the timer of a close request the page has not answered yet
    std::shared_ptr<bool> m_close_answered;
    std::function<void()> m_on_closed;

    g_object_ptr<WebKitWebContext> m_web_context;
    g_object_ptr<WebKitUserContentManager> m_content_manager;
    GtkWidget* m_window = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* m_view = nullptr;  // owned by m_window
    std::vector<signal_connection> m_signals;

    // the last mouse press on the page, which a drag starts from
    guint m_press_button = 0;
    gint m_press_x = 0;
    gint m_press_y = 0;
    guint32 m_press_time = 0;
    // a drag the page asked for starts once the pointer moves with the button held, so that a
    // second click of a double click still reaches the page
    bool m_drag_armed = false;
    bool m_destroyed = false;
};

}  // namespace tolvane::platform::gtk
