// The bridge transport: calls come from the page as requests to the bridge scheme, their
// bodies are read off the UI thread, and the router's answers go back as the responses.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "bridge/piece_transport.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/gtk_window_internal.hpp"

namespace tolvane::platform::gtk {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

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

}  // namespace

void gtk_window::on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<gtk_window*>(self)->serve_ipc(request);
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

}  // namespace tolvane::platform::gtk
