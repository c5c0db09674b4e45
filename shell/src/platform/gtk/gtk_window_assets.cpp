// The page scheme: the application's pages, served from the asset table compiled into the
// executable. UI thread, the decompression on a worker.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/startup_trace.hpp"
#include "assets/asset_table.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/gtk_window_internal.hpp"

namespace tolvane::platform::gtk {

// Answers a page request in three hops: the UI thread checks the address, a worker looks up and
// decodes the asset, and the UI thread builds the response. Both lambdas hold a reference to the
// request, so it outlives this handler, and they reach the context and dispatcher directly, not
// through the window. An unknown address or path ends in a plain 404.
void gtk_window::on_page_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<gtk_window*>(self)->serve_page(request);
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
        // Captures of the inner lambda are const, but the pointee of a shared_ptr is not, so the
        // body can still be moved out below.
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
            // The response takes ownership of headers in finish, so they are not freed here.
            finish(held.get(), make_response(std::move((*asset)->body), 200, type.c_str()), headers, type.c_str());
            static std::atomic_flag first_served;
            trace_startup_phase_once(first_served, "first-asset-served");
            // The time up to decoded includes any wait for a free worker.
            trace_asset_served(path.c_str(), requested, decoded);
        });
    });
}

}  // namespace tolvane::platform::gtk
