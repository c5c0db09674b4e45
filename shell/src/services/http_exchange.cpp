/*
 * Performs one HTTP request with libcurl and passes the answer on while it arrives.
 * curl_easy_perform blocks in run_http_exchange and calls back on the same thread: on_header
 * collects the head, on_body delivers it ahead of the first piece, and on_progress watches for
 * cancellation. The callbacks share an exchange object on the stack. Since streaming starts before
 * the outcome is known, a caller may already have received a head and some pieces when the result
 * is an error.
 */
#include "services/http_exchange.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tolvane {

namespace {

struct curl_deleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct slist_deleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Its pointers refer to the caller's callbacks and flag and to the local handle, so it must not
// outlive run_http_exchange.
struct exchange {
    CURL* handle = nullptr;
    const std::function<void(const http_head&)>* on_head = nullptr;
    const std::function<void(std::span<const std::uint8_t>)>* on_piece = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    http_head head;
    bool head_sent = false;
};

std::string trimmed(std::string text) {
    const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
    // The reverse search finds the last character to keep, and base() turns it into the position
    // just after, where the erase starts.
    text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
    return text;
}

// curl passes one header line at a time, status lines and the blank closing line included.
// Returning a count other than size * count would abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<exchange*>(user);
    const std::string line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // a new response (after "100 Continue", say): start its head afresh
        x->head = {};
        // The reason text follows the second space: in "HTTP/1.1 404 Not Found" the spaces are at
        // 8 and 12, leaving "Not Found". Without a second space the text stays empty.
        const auto first = line.find(' ');
        const auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        if (second != std::string::npos) {
            x->head.status_text = trimmed(line.substr(second + 1));
        }
        return size * count;
    }
    // Splitting at the first colon keeps later ones in the value. The blank line has no colon and
    // is skipped.
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        x->head.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

// Delivers the head at most once, on the first body piece or after the transfer. By then an
// interim "100 Continue" head has been replaced by the final one.
void send_head(exchange& x) {
    if (x.head_sent) {
        return;
    }
    x.head_sent = true;
    curl_easy_getinfo(x.handle, CURLINFO_RESPONSE_CODE, &x.head.status);
    (*x.on_head)(x.head);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* x = static_cast<exchange*>(user);
    if (x->cancel->load()) {
        // Taking fewer bytes than offered makes curl end the transfer with a write error.
        return 0;
    }
    send_head(*x);
    (*x->on_piece)(std::span(reinterpret_cast<const std::uint8_t*>(data), size * count));
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<exchange*>(user)->cancel->load() ? 1 : 0;
}

}  // namespace

result<void> run_http_exchange(const http_request& request, const std::function<void(const http_head&)>& on_head,
                               const std::function<void(std::span<const std::uint8_t>)>& on_piece,
                               const std::atomic<bool>& cancel) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, curl_deleter> handle(curl_easy_init());
    if (!handle) {
        return fail("cannot start a request");
    }
    std::unique_ptr<curl_slist, slist_deleter> headers;
    for (const auto& [name, value] : request.headers) {
        // names and values come from the page: no line breaks may start a header of their own
        if ((name + value).find_first_of("\r\n") != std::string::npos || name.empty()) {
            return fail("a request header holds a line break: " + name);
        }
        // release() empties the pointer first: append returns the head of the same list, which
        // reset() would free if it still owned it.
        headers.reset(curl_slist_append(headers.release(), (name + ": " + value).c_str()));
    }
    // curl would otherwise wait for "100 Continue" before sending larger bodies
    headers.reset(curl_slist_append(headers.release(), "Expect:"));

    exchange x{handle.get(), &on_head, &on_piece, &cancel, {}, false};
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which do not suit worker threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
    // a local model may take minutes to load before its first word: no stall limit here
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // CUSTOMREQUEST changes just the method word, so HEAD also needs NOBODY or curl would wait for
    // a body.
    if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    // Methods such as POST send a length even with an empty body. curl does not copy these bytes,
    // so the request must stay alive until perform returns; the explicit size lets a body hold NUL
    // bytes.
    if (!request.body.empty() || (request.method != "GET" && request.method != "HEAD")) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);
    // curl calls the progress function only with NOPROGRESS off; it lets a cancel take effect
    // while no data flows.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    // the body comes as the server sends it, never gathered first
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 16L * 1024L);

    const CURLcode code = curl_easy_perform(h);
    // Tested ahead of the curl code, as a cancel surfaces there as a write or callback error with
    // a less useful text.
    if (cancel.load()) {
        return fail("the request to " + request.url + " was cancelled");
    }
    if (code != CURLE_OK) {
        return fail("cannot reach " + request.url + ": " + (error_text[0] != '\0' ? error_text : curl_easy_strerror(code)));
    }
    send_head(x);  // an answer without a body
    return {};
}

}  // namespace tolvane
