// Scheme-answer helpers that the asset scheme and the bridge transport share. UI thread.
#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gtk/gobject_ptr.hpp"

namespace tolvane::platform::gtk {

inline bool starts_with(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view(text).starts_with(prefix);
}

// Hands bytes to WebKit without another copy.
inline WebKitURISchemeResponse* make_response(std::vector<std::uint8_t> body, guint status, const char* content_type) {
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

inline void finish(WebKitURISchemeRequest* request, WebKitURISchemeResponse* response, SoupMessageHeaders* headers,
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

inline std::vector<std::uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace tolvane::platform::gtk
