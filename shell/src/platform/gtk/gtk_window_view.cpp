// The web view: its profile, settings and schemes, and what the page may do in it: navigate,
// open pop-ups, download and edit through the context menu. UI thread.
#include <atomic>
#include <string>
#include <string_view>

#include "app/startup_trace.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/gtk_window_internal.hpp"
#include "platform/gtk/webkit_compat.hpp"
#include "platform/navigation_rule.hpp"

namespace tolvane::platform::gtk {

namespace {

// The engine's own menu may only edit text: nothing in it may navigate, reload or open the view.
// The name of an editing entry, or null for every other entry.
const char* editing_action_name(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return "copy";
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return "cut";
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return "paste";
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            return "paste-as-plain-text";
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            return "delete";
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return "select-all";
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
            return "insert-emoji";
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            return "spelling-guess";
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            return "no-guesses-found";
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            return "ignore-spelling";
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            return "learn-spelling";
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
            return "input-methods";
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
            return "unicode";
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
            return "ignore-grammar";
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            return "copy-link";
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
            return "copy-image";
        default:
            return nullptr;
    }
}

// Drops every entry that is not an editing one, and the separators left at an end or doubled.
void keep_editing_entries(WebKitContextMenu* menu) {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    bool last_kept_separator = true;  // a separator first in the menu goes too
    for (GList* it = items; it != nullptr; it = it->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(it->data);
        const bool separator = webkit_context_menu_item_is_separator(item) != FALSE;
        const bool keep = separator ? !last_kept_separator
                                    : editing_action_name(webkit_context_menu_item_get_stock_action(item)) != nullptr;
        if (!keep) {
            webkit_context_menu_remove(menu, item);
        } else {
            last_kept_separator = separator;
        }
    }
    g_list_free(items);
    const guint n = webkit_context_menu_get_n_items(menu);
    if (n > 0) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, n - 1);
        if (webkit_context_menu_item_is_separator(last) != FALSE) {
            webkit_context_menu_remove(menu, last);
        }
    }
}

}  // namespace

result<void> gtk_window::build_web_view() {
    const auto& cfg = m_context.config;
    // the web view's profile: its own subfolder of the per-user folders named by the identifier
    const g_char_ptr data_dir(g_build_filename(g_get_user_data_dir(), cfg.identifier.c_str(), "webview", nullptr));
    const g_char_ptr cache_dir(g_build_filename(g_get_user_cache_dir(), cfg.identifier.c_str(), "webview", nullptr));
    g_object_ptr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(), "base-cache-directory",
        cache_dir.get(), nullptr)));
    m_web_context.reset(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(), nullptr)));
    if (!m_web_context) {
        return fail("the web context could not be created");
    }

    webkit_web_context_register_uri_scheme(m_web_context.get(), page_scheme, &gtk_window::on_page_request, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(m_web_context.get(), ipc_scheme, &gtk_window::on_ipc_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_web_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_scheme);
    // a download the page starts (a file offered with a link) is saved where the writer picks
    m_signals.emplace_back(m_web_context.get(), g_signal_connect(m_web_context.get(), "download-started",
                                                                 G_CALLBACK(&gtk_window::on_download_started), this));
    // one single-page application: no back-forward or page cache to keep around
    webkit_web_context_set_cache_model(m_web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    bool automation = false;
#ifdef TOLVANE_WEBDRIVER
    automation = true;
    webkit_web_context_set_automation_allowed(m_web_context.get(), TRUE);
    m_signals.emplace_back(m_web_context.get(),
                           g_signal_connect(m_web_context.get(), "automation-started",
                                            G_CALLBACK(&gtk_window::on_automation_started), this));
#endif

    m_content_manager.reset(webkit_user_content_manager_new());
    install_bridge_script(false);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, automation ? TRUE : FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation ? TRUE : FALSE);

    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context.get(),
                                          "user-content-manager", m_content_manager.get(), "settings", settings,
                                          "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    if (m_view == nullptr) {
        return fail("the web view could not be created");
    }
    // the application's own page colour (its default dark theme) from the first frame, never white
    const GdkRGBA page_colour{0x21 / 255.0, 0x21 / 255.0, 0x21 / 255.0, 1.0};
    webkit_web_view_set_background_color(m_view, &page_colour);

    m_signals.emplace_back(m_view,
                           g_signal_connect(m_view, "load-changed", G_CALLBACK(&gtk_window::on_load_changed), this));
    m_signals.emplace_back(m_view,
                           g_signal_connect(m_view, "load-failed", G_CALLBACK(&gtk_window::on_load_failed), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "web-process-terminated",
                                                    G_CALLBACK(&gtk_window::on_web_process_terminated), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "permission-request",
                                                    G_CALLBACK(&gtk_window::on_permission_request), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "create", G_CALLBACK(&gtk_window::on_create), this));
    m_signals.emplace_back(m_view,
                           g_signal_connect(m_view, "context-menu", G_CALLBACK(&gtk_window::on_context_menu), this));
    m_signals.emplace_back(m_view,
                           g_signal_connect(m_view, "decide-policy", G_CALLBACK(&gtk_window::on_decide_policy), this));
    return {};
}

void gtk_window::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_STARTED) {
        // the web process has taken up the first load
        static std::atomic_flag first_load;
        trace_startup_phase_once(first_load, "web-process-up");
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        static_cast<gtk_window*>(self)->notify_page_changed();
    }
    if (event == WEBKIT_LOAD_FINISHED) {
        static_cast<gtk_window*>(self)->after_load_finished();
    }
}

gboolean gtk_window::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* failing_uri,
                                    GError* error, gpointer self) {
    // A load of the top document that gets no answer to decide on (a host that does not resolve,
    // a failed TLS handshake) goes to the system browser like any other outside address, and the
    // application stays: the engine's error page would take its place with no way back.
    const std::string uri = failing_uri != nullptr ? failing_uri : "";
    const auto verdict = main_view_navigation(uri, page_origin);
    if (verdict == navigation_verdict::stay) {
        return FALSE;
    }
    const bool stopped_by_us = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                               g_error_matches(error, WEBKIT_POLICY_ERROR,
                                               WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    if (verdict == navigation_verdict::open_outside && !stopped_by_us) {
        static_cast<gtk_window*>(self)->open_outside(uri);
    }
    return TRUE;
}

gboolean gtk_window::on_permission_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request,
                                           gpointer /*self*/) {
    // nothing the page does needs a browser permission
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean gtk_window::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // The engine does not say here which frame a navigation is for: the main view's outside
        // addresses are decided on their answer, or on their failure when none comes. A file
        // dropped from outside (which would replace the application and the writer's unsaved
        // work) and blank pages, which get no answer, load nowhere; mail and phone links go to
        // their programs.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        const auto verdict = any_frame_navigation(uri != nullptr ? uri : "");
        if (verdict == navigation_verdict::stay) {
            return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        if (verdict == navigation_verdict::open_outside) {
            self->open_outside(uri);
        }
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // The main view shows the application only: a link, a form or a pop-up's `opener.location`
        // that would put another page in its place opens in the system browser instead, and the
        // application with the writer's work stays.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) {
            return FALSE;
        }
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
        const auto verdict = main_view_navigation(uri != nullptr ? uri : "", page_origin);
        if (verdict == navigation_verdict::stay) {
            return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        if (verdict == navigation_verdict::open_outside) {
            self->open_outside(uri);
        }
        return TRUE;
    }
    return FALSE;
}

void gtk_window::on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&gtk_window::on_download_destination), self);
    g_signal_connect(download, "failed", G_CALLBACK(&gtk_window::on_download_failed), self);
}

gboolean gtk_window::on_download_destination(WebKitDownload* download, gchar* suggested_name, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    GtkWindow* parent = self->m_window != nullptr ? GTK_WINDOW(self->m_window) : nullptr;
    g_object_ptr<GtkFileChooserNative> chooser(
        gtk_file_chooser_native_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); documents != nullptr) {
        gtk_file_chooser_set_current_folder(files, documents);
    }
    gtk_file_chooser_set_current_name(files, suggested_name != nullptr && *suggested_name != '\0' ? suggested_name
                                                                                               : "download");
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser.get())) == GTK_RESPONSE_ACCEPT) {
        const g_char_ptr uri(gtk_file_chooser_get_uri(files));
        webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked already
        webkit_download_set_destination(download, uri.get());
    } else {
        webkit_download_cancel(download);
    }
    return TRUE;
}

void gtk_window::on_download_failed(WebKitDownload* /*download*/, GError* error, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    if (error == nullptr || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        return;
    }
    GtkWidget* message = gtk_message_dialog_new(
        self->m_window != nullptr ? GTK_WINDOW(self->m_window) : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
        GTK_BUTTONS_CLOSE, "The file could not be saved: %s", error->message);
    gtk_window_set_title(GTK_WINDOW(message), "Download failed");
    gtk_dialog_run(GTK_DIALOG(message));
    gtk_widget_destroy(message);
}

gboolean gtk_window::on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* /*event*/,
                                     WebKitHitTestResult* /*hit*/, gpointer /*self*/) {
    keep_editing_entries(menu);
#ifndef TOLVANE_WEBDRIVER
    (void)view;
#else
    // desktop tests read what the writer was offered (the names are our own: no quoting needed)
    std::string shown;
    for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(it->data);
        const char* name = webkit_context_menu_item_is_separator(item) != FALSE
                               ? "|"
                               : editing_action_name(webkit_context_menu_item_get_stock_action(item));
        shown += (shown.empty() ? "" : ",") + std::string(name != nullptr ? name : "?");
    }
    run_script(view, "window.__tolvaneContextMenus = (window.__tolvaneContextMenus || []).concat(['" + shown + "']);");
#endif
    // TRUE shows nothing: an empty menu is no menu
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

GtkWidget* gtk_window::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
    // Web pages the page opens as pop-ups (the identity provider's sign-in) get a small window of
    // their own, related to the page so that they can talk back to it. Everything else opens nothing:
    // links to new windows go to the system browser through the link hook.
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const bool web = starts_with(uri, "https://") || starts_with(uri, "http://") ||
                     (uri != nullptr && (std::string_view(uri).empty() || std::string_view(uri) == "about:blank"));
    if (!web) {
        return nullptr;
    }
    GtkWidget* popup = webkit_web_view_new_with_related_view(view);
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(&gtk_window::on_popup_ready), self);
    g_signal_connect(popup, "close", G_CALLBACK(&gtk_window::on_popup_close), nullptr);
    return popup;
}

void gtk_window::on_popup_ready(WebKitWebView* popup, gpointer self_ptr) {
    auto* self = static_cast<gtk_window*>(self_ptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRectangle geometry{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &geometry);
    gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 500,
                                geometry.height > 0 ? geometry.height : 640);
    if (self->m_window != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(self->m_window));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
    gtk_widget_show_all(window);
}

void gtk_window::on_popup_close(WebKitWebView* popup, gpointer /*unused*/) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(popup));
    gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(popup));
}

#ifdef TOLVANE_WEBDRIVER
void gtk_window::on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Tolvane");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&gtk_window::on_automation_create_web_view), self);
}

WebKitWebView* gtk_window::on_automation_create_web_view(WebKitAutomationSession* /*session*/, gpointer self) {
    return static_cast<gtk_window*>(self)->m_view;
}
#endif

}  // namespace tolvane::platform::gtk
