#include "platform/gtk/gtk_window.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <utility>

#include "app/startup_trace.hpp"
#include "assets/asset_table.hpp"
#include "bridge/piece_transport.hpp"
#include "platform/gtk/gtk_icon.hpp"
#include "platform/gtk/webkit_compat.hpp"
#include "platform/navigation_rule.hpp"

namespace tolvane::platform::gtk {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool starts_with(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view(text).starts_with(prefix);
}

// Hands bytes to WebKit without another copy.
WebKitURISchemeResponse* make_response(std::vector<std::uint8_t> body, guint status, const char* content_type) {
    auto* owned = new std::vector<std::uint8_t>(std::move(body));
    g_bytes_ptr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned));
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes.get()));
    g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream.get(), size);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    return response;
}

void finish(WebKitURISchemeRequest* request, WebKitURISchemeResponse* response, SoupMessageHeaders* headers,
            const char* content_type) {
    if (headers == nullptr) {
        headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    }
    // the header set replaces what the response had, so it carries the content type too
    soup_message_headers_replace(headers, "Content-Type", content_type);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

std::vector<std::uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> read_all(GInputStream* stream) {
    std::vector<std::uint8_t> out;
    if (stream == nullptr) {
        return out;
    }
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        GError* raw_error = nullptr;
        const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &raw_error);
        g_error_ptr error(raw_error);
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

SoupMessageHeaders* cors_headers(const char* origin) {
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(h, "Access-Control-Allow-Origin", origin != nullptr ? origin : page_origin);
    soup_message_headers_replace(h, "Access-Control-Expose-Headers", "Tolvane-Channels");
    soup_message_headers_replace(h, "Vary", "Origin");
    return h;
}

// The answer to one bridge call: the value (JSON or bytes) or the error text, and the marks of
// the channel messages the call sent, which the page waits for before it resolves.
void finish_ipc(WebKitURISchemeRequest* request, const std::string& allow_origin, bridge::reply r) {
    SoupMessageHeaders* h = cors_headers(allow_origin.c_str());
    if (!r.channel_marks.empty()) {
        std::ostringstream marks;
        for (const auto& [id, seq] : r.channel_marks) {
            marks << (marks.tellp() > 0 ? "," : "") << id << ':' << seq;
        }
        soup_message_headers_replace(h, "Tolvane-Channels", marks.str().c_str());
    }
    if (!r.ok) {
        finish(request, make_response(text_bytes(r.error), 400, "text/plain"), h, "text/plain; charset=utf-8");
    } else if (auto* raw = std::get_if<bridge::bytes>(&r.value)) {
        finish(request, make_response(std::move(*raw), 200, "application/octet-stream"), h, "application/octet-stream");
    } else {
        const auto& json = std::get<nlohmann::json>(r.value);
        finish(request,
               make_response(text_bytes(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), 200,
                             "application/json"),
               h, "application/json");
    }
}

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
    stop_close_watch();
    m_signals.clear();
    if (m_window != nullptr && !m_destroyed) {
        m_on_closed = nullptr;
        gtk_widget_destroy(m_window);
    }
}

result<std::unique_ptr<gtk_window>> gtk_window::create(const window_request& request, std::function<void()> on_closed) {
    std::unique_ptr<gtk_window> w(new gtk_window(request, std::move(on_closed)));
    if (auto built = w->build(); !built) {
        return fail(built.message());
    }
    return w;
}

result<void> gtk_window::build() {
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

    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(m_window);
    gtk_window_set_title(win, cfg.window.title.c_str());
    gtk_window_set_default_size(win, cfg.window.width, cfg.window.height);
    gtk_window_set_resizable(win, cfg.window.resizable ? TRUE : FALSE);
    gtk_window_set_decorated(win, cfg.window.decorations ? TRUE : FALSE);
    gtk_window_set_deletable(win, cfg.window.closable ? TRUE : FALSE);
    if (auto icon = decode_png(m_context.window_icon_png, m_context.window_icon_png_size)) {
        gtk_window_set_icon(win, icon.get());
    }
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    // until the web view draws its first frame the window shows this, not the desktop theme's white
    g_object_ptr<GtkCssProvider> window_css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(window_css.get(), "window { background-color: #212121; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_window), GTK_STYLE_PROVIDER(window_css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    m_signals.emplace_back(m_window, g_signal_connect(m_window, "delete-event", G_CALLBACK(&gtk_window::on_delete), this));
    m_signals.emplace_back(m_window, g_signal_connect(m_window, "destroy", G_CALLBACK(&gtk_window::on_destroy), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "button-press-event",
                                                    G_CALLBACK(&gtk_window::on_button_press), this));
    m_signals.emplace_back(m_view, g_signal_connect(m_view, "button-release-event",
                                                    G_CALLBACK(&gtk_window::on_button_release), this));
    m_signals.emplace_back(m_view,
                           g_signal_connect(m_view, "motion-notify-event", G_CALLBACK(&gtk_window::on_motion), this));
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

void gtk_window::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<gtk_window*>(self)->serve_page(request);
}

void gtk_window::on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<gtk_window*>(self)->serve_ipc(request);
}

void gtk_window::serve_page(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const std::string root = std::string(page_origin) + "/";
    if (!starts_with(uri, root) && !(uri != nullptr && std::string_view(uri) == page_origin)) {
        finish(request, make_response(text_bytes("not found"), 404, "text/plain"), nullptr, "text/plain");
        return;
    }
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // decompressing the larger files (the video, the main script) must not hold up the window
    m_workers.submit([held = std::shared_ptr<WebKitURISchemeRequest>(g_object_ref_ptr(request).release(),
                                                                     g_object_deleter{}),
                      path = std::string(raw_path != nullptr ? raw_path : ""), context = &m_context, ui = &m_ui,
                      requested = startup_trace_now()] {
        auto asset = std::make_shared<std::optional<assets::served_asset>>(assets::serve_asset(context->assets, path));
        ui->post([held, asset, context, path, requested, decoded = startup_trace_now()] {
            if (!*asset) {
                finish(held.get(), make_response(text_bytes("not found"), 404, "text/plain"), nullptr, "text/plain");
                return;
            }
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            if ((*asset)->content_type == "text/html") {
                soup_message_headers_replace(headers, "Content-Security-Policy",
                                             context->content_security_policy.c_str());
            }
            soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
            const std::string type = (*asset)->content_type;
            finish(held.get(), make_response(std::move((*asset)->body), 200, type.c_str()), headers, type.c_str());
            static std::atomic_flag first_served;
            trace_startup_phase_once(first_served, "first-asset-served");
            trace_asset_served(path.c_str(), requested, decoded);
        });
    });
}

bool gtk_window::top_document_is_local() const {
    return m_view != nullptr && starts_with(webkit_web_view_get_uri(m_view), std::string(page_origin) + "/");
}

void gtk_window::serve_ipc(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* in_headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = in_headers != nullptr ? soup_message_headers_get_one(in_headers, "Origin") : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
        SoupMessageHeaders* h = cors_headers(origin);
        soup_message_headers_replace(h, "Access-Control-Allow-Methods", "POST");
        soup_message_headers_replace(h, "Access-Control-Allow-Headers", "*");
        finish(request, make_response({}, 204, "text/plain"), h, "text/plain");
        return;
    }
    if (method == nullptr || std::strcmp(method, "POST") != 0) {
        finish(request, make_response(text_bytes("the bridge takes POST requests only"), 405, "text/plain"),
               cors_headers(origin), "text/plain");
        return;
    }

    bridge::call c;
    const char* path = webkit_uri_scheme_request_get_path(request);
    const g_char_ptr op(g_uri_unescape_string(path != nullptr && path[0] == '/' ? path + 1 : "", nullptr));
    c.operation = op ? op.get() : "";
    // Only the top document of the app's own origin speaks for the app; a frame or a page of any
    // other origin sends another Origin (or none) and has no grants.
    const bool local = origin != nullptr && std::string_view(origin) == page_origin && top_document_is_local();
    c.origin = {label(), label(), local ? bridge::page_kind::local : bridge::page_kind::remote};

    const char* content_type = in_headers != nullptr ? soup_message_headers_get_content_type(in_headers, nullptr) : nullptr;
    auto pending = std::make_unique<ipc_body_read>();
    pending->json = content_type != nullptr && std::strcmp(content_type, "application/json") == 0;
    if (!pending->json && in_headers != nullptr) {
        soup_message_headers_foreach(
            in_headers,
            [](const char* name, const char* value, gpointer data) {
                (*static_cast<std::map<std::string, std::string>*>(data))[lower(name)] = value;
            },
            &c.headers);
    }
    c.raw = !pending->json;
    pending->c = std::move(c);
    pending->stream.reset(webkit_uri_scheme_request_get_http_body(request));
    pending->router = &m_router;
    const std::string allow_origin = origin != nullptr ? origin : page_origin;
    pending->done = [held = std::shared_ptr<WebKitURISchemeRequest>(g_object_ref_ptr(request).release(),
                                                                    g_object_deleter{}),
                     allow_origin](bridge::reply r) { finish_ipc(held.get(), allow_origin, std::move(r)); };

    // A large body (a 100 MB write) is read on a thread of its own: meanwhile the window and
    // every other call go on. The call is dispatched back on the UI thread.
    g_object_ptr<GTask> task(g_task_new(nullptr, nullptr, &gtk_window::on_ipc_body_read, nullptr));
    g_task_set_task_data(task.get(), pending.release(), [](gpointer data) { delete static_cast<ipc_body_read*>(data); });
    g_task_run_in_thread(task.get(), [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* read = static_cast<ipc_body_read*>(data);
        auto body = read_all(read->stream.get());
        if (read->json) {
            read->c.args = body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body, nullptr, false);
            if (read->c.args.is_discarded()) {
                read->parse_error = "the arguments of " + read->c.operation + " are not valid JSON";
            }
        } else {
            read->c.body = std::move(body);
        }
        g_task_return_boolean(t, TRUE);
    });
}

void gtk_window::on_ipc_body_read(GObject* /*source*/, GAsyncResult* result, gpointer /*unused*/) {
    auto* read = static_cast<ipc_body_read*>(g_task_get_task_data(G_TASK(result)));
    // everything WebKit owns is let go here, on the UI thread
    read->stream.reset();
    auto done = std::exchange(read->done, nullptr);
    if (!read->parse_error.empty()) {
        bridge::reply r;
        r.error = read->parse_error;
        done(std::move(r));
        return;
    }
    // a piece of a large body is kept until the call it belongs to comes
    if (auto answered = bridge::gather_body(read->router->pieces(), read->c)) {
        done(std::move(*answered));
        return;
    }
    read->router->dispatch(std::move(read->c), std::move(done));
}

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
    self->m_signals.clear();
    self->m_window = nullptr;
    self->m_view = nullptr;
    if (self->m_on_closed) {
        self->m_on_closed();
    }
}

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
    const guint held = self->m_press_button >= 1 && self->m_press_button <= 5
                           ? (GDK_BUTTON1_MASK << (self->m_press_button - 1))
                           : 0;
    if ((event->state & held) == 0) {
        self->m_drag_armed = false;  // released before the page's request arrived
        return FALSE;
    }
    if (gtk_drag_check_threshold(widget, self->m_press_x, self->m_press_y, static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root)) == FALSE) {
        return FALSE;
    }
    self->m_drag_armed = false;
    gtk_window_begin_move_drag(GTK_WINDOW(self->m_window), static_cast<gint>(self->m_press_button), self->m_press_x,
                               self->m_press_y, event->time);
    return TRUE;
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

void gtk_window::present() {
    if (m_window != nullptr) {
        gtk_window_deiconify(GTK_WINDOW(m_window));
        gtk_window_present(GTK_WINDOW(m_window));
    }
}

void gtk_window::do_request_close() {
    if (m_window != nullptr) {
        gtk_window_close(GTK_WINDOW(m_window));
    }
}

void gtk_window::do_destroy() {
    if (m_window != nullptr) {
        gtk_widget_destroy(m_window);
    }
}

void gtk_window::do_run_page_script(const std::string& script) {
    if (m_view != nullptr) {
        run_script(m_view, script);
    }
}

}  // namespace tolvane::platform::gtk
