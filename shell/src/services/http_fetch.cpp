/*
 * Downloads a URL through libcurl within limits on size and time. fetch_text gathers the body into
 * a string and fetch_stream hands it to the caller's callbacks; both go through run, which sets up
 * a transfer object that on_write and on_progress update while curl_easy_perform blocks. An abort
 * from these callbacks does not tell curl the reason, so they leave it in the transfer's flags,
 * and run reads those afterwards to choose the error.
 */
#include "services/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tolvane {

namespace {

// call_once makes the global set-up run a single time here, however many threads start downloads
// together.
void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct curl_deleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct slist_deleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// cancelled means the caller's stop flag was seen; stopped means the size limit was passed or
// on_chunk returned false.
struct transfer {
    const std::function<void(std::optional<std::uint64_t>)>* on_start = nullptr;
    const std::function<bool(std::span<const std::uint8_t>)>* on_chunk = nullptr;
    CURL* handle = nullptr;
    bool started = false;
    bool stopped = false;
    std::uint64_t received = 0;
    std::uint64_t max_bytes = 0;
    const std::atomic<bool>* stop = nullptr;
    bool cancelled = false;
};

// libcurl calls this about once a second even while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<transfer*>(user);
    if (t->stop != nullptr && t->stop->load()) {
        t->cancelled = true;
        // A non-zero result makes curl abort, which covers the time when on_write is not being
        // called.
        return 1;
    }
    return 0;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<transfer*>(user);
    const std::size_t n = size * count;
    if (!t->started) {
        t->started = true;
        // curl reports -1 when the length is unknown; the caller then gets nullopt, not a size of
        // zero.
        curl_off_t length = -1;
        curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        (*t->on_start)(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
    }
    if (t->stop != nullptr && t->stop->load()) {
        t->cancelled = true;
        return 0;
    }
    // Counted before delivery, so a piece that crosses the limit never reaches on_chunk: with a
    // limit of 10, pieces of 6 and 5 bytes make 11, and the second is dropped.
    t->received += n;
    if (t->received > t->max_bytes) {
        t->stopped = true;
        return 0;
    }
    if (!(*t->on_chunk)(std::span(reinterpret_cast<const std::uint8_t*>(data), n))) {
        t->stopped = true;
        return 0;
    }
    return n;
}

result<void> run(const std::string& url, const std::map<std::string, std::string>& headers,
                 const std::function<void(std::optional<std::uint64_t>)>& on_start,
                 const std::function<bool(std::span<const std::uint8_t>)>& on_chunk, const fetch_limits& limits,
                 const std::atomic<bool>* stop) {
    ensure_curl();
    std::unique_ptr<CURL, curl_deleter> handle(curl_easy_init());
    if (!handle) {
        return fail("cannot start a download");
    }
    std::unique_ptr<curl_slist, slist_deleter> header_list;
    for (const auto& [name, value] : headers) {
        // As curl_slist_append returns the list's head, ownership is given up first and taken back
        // with the result.
        header_list.reset(curl_slist_append(header_list.release(), (name + ": " + value).c_str()));
    }
    // Filled by position, so the values must follow the order of the fields in transfer.
    transfer t{&on_start, &on_chunk, handle.get(), false, false, 0, limits.max_bytes, stop, false};
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, limits.https_only ? "https" : "http,https");
    // Redirects are followed, so the scheme rule has to apply to their targets as well; otherwise
    // https could lead on to plain http.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, limits.https_only ? "https" : "http,https");
    // Bounds the whole transfer, connection included; the low-speed pair below ends it earlier if
    // the rate stays under 1 byte per second for stall_timeout_seconds.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.deadline_seconds);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // A status of 400 or above becomes an error instead of delivering the error page as the
    // download.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_seconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stall_timeout_seconds);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (header_list) {
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    }
    const CURLcode code = curl_easy_perform(h);
    // The order of these checks matters: a cancel also shows up as a curl error, and an oversized
    // body as a write error, so the specific causes are tested before the general one.
    if (t.cancelled) {
        return fail(fetch_cancelled_message);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return fail("the download from " + url +
                    " did not finish in time: " + (error_text[0] != '\0' ? error_text : curl_easy_strerror(code)));
    }
    if (t.received > t.max_bytes) {
        return fail("the download from " + url + " is larger than allowed");
    }
    // A write error that on_write caused itself passes through to the message below; other
    // failures are reported with curl's detailed text, or its generic one if the buffer is empty.
    if (code != CURLE_OK && !(t.stopped && code == CURLE_WRITE_ERROR)) {
        return fail("cannot fetch " + url + ": " + (error_text[0] != '\0' ? error_text : curl_easy_strerror(code)));
    }
    if (t.stopped) {
        return fail("the download from " + url + " was stopped");
    }
    // Without body data on_write has not announced a start, so the caller gets it here with a size
    // of 0.
    if (!t.started) {
        on_start(0);  // an empty body
    }
    return {};
}

}  // namespace

// Passes no stop flag, so just the limits or a failure can end it early. An error part-way drops
// the text gathered so far.
result<std::string> fetch_text(const std::string& url, const std::map<std::string, std::string>& headers,
                               const fetch_limits& limits) {
    std::string body;
    auto done = run(
        url, headers, [](std::optional<std::uint64_t>) {},
        [&](std::span<const std::uint8_t> chunk) {
            body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            return true;
        },
        limits, nullptr);
    if (!done) {
        return fail(done.message());
    }
    return body;
}

// A null stop means the download cannot be cancelled from outside. on_chunk may already have
// received part of the body when this fails, so the caller must not take what it has stored as
// complete.
result<void> fetch_stream(const std::string& url, const std::function<void(std::optional<std::uint64_t>)>& on_start,
                          const std::function<bool(std::span<const std::uint8_t>)>& on_chunk,
                          const fetch_limits& limits, const std::atomic<bool>* stop) {
    return run(url, {}, on_start, on_chunk, limits, stop);
}

}  // namespace tolvane
