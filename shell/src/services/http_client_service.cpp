/*
 * Lets the page make HTTP requests through the shell and streams the answers back as events. A
 * fetch call has its URL checked by the permission authority, is turned into an http_request, and
 * blocks its thread while the head and body pieces go out on the page's channel. Both operations
 * share one running_exchanges object, which maps a channel to a cancel flag; that is how a cancel
 * call on another thread reaches a fetch that is still blocked.
 */
#include "services/http_client_service.hpp"

#include <sodium.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "app/app_context.hpp"
#include "services/call_args.hpp"
#include "services/http_exchange.hpp"
#include "services/shared_authority.hpp"

namespace tolvane::services {

namespace {

// sodium's length counts the closing NUL: 5 bytes need 8 characters plus 1, so out starts at 9 and
// ends at 8.
std::string to_base64(std::span<const std::uint8_t> bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

result<std::string> from_base64(const std::string& text) {
    // Base64 packs 3 bytes into 4 characters, so a buffer as long as the text is large enough; it
    // is cut to the decoded length afterwards.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    // No characters are ignored and no end pointer is given, so whitespace or text after the
    // encoded data makes the call fail rather than yield a partial body.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
        return fail("the request body is not Base64");
    }
    out.resize(length);
    return out;
}

// The cancel flags of running exchanges, by the channel their answer streams to.
class running_exchanges {
public:
    std::shared_ptr<std::atomic<bool>> start(std::uint32_t channel) {
        auto flag = std::make_shared<std::atomic<bool>>(false);
        const std::lock_guard lock(m_mutex);
        // A second exchange on the same channel replaces the entry, while the first still holds
        // its own flag through the shared pointer.
        m_flags[channel] = flag;
        return flag;
    }
    // Erases the entry only if it still holds this exchange's flag. If B started on channel 7
    // after A, A's finish finds B's flag there and leaves it, so B can still be cancelled.
    void finish(std::uint32_t channel, const std::shared_ptr<std::atomic<bool>>& flag) {
        const std::lock_guard lock(m_mutex);
        if (auto found = m_flags.find(channel); found != m_flags.end() && found->second == flag) {
            m_flags.erase(found);
        }
    }
    // Sets the flag and leaves the entry for finish() to remove; the exchange notices at its next
    // check. An unknown or finished channel is ignored.
    void cancel(std::uint32_t channel) {
        const std::lock_guard lock(m_mutex);
        if (auto found = m_flags.find(channel); found != m_flags.end()) {
            found->second->store(true);
        }
    }

private:
    std::mutex m_mutex;
    std::map<std::uint32_t, std::shared_ptr<std::atomic<bool>>> m_flags;
};

// Builds the request from the call's arguments, with GET as the default method. A "headers" value
// that is not an array is passed over, but one malformed pair inside an array fails the call.
result<http_request> request_from(const bridge::call& c) {
    http_request request;
    request.url = optional_string_arg(c.args, "url").value_or("");
    request.method = optional_string_arg(c.args, "method").value_or("GET");
    if (const auto headers = c.args.find("headers"); headers != c.args.end() && headers->is_array()) {
        for (const auto& pair : *headers) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return fail("http|fetch: headers are a list of [name, value] texts");
            }
            request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    // Plain text wins when both body forms are present; "bodyBase64" is for bytes that a JSON
    // string cannot carry.
    if (auto text = optional_string_arg(c.args, "body")) {
        request.body = std::move(*text);
    } else if (auto encoded = optional_string_arg(c.args, "bodyBase64")) {
        auto bytes = from_base64(*encoded);
        if (!bytes) {
            return fail(bytes.message());
        }
        request.body = std::move(bytes.value());
    }
    return request;
}

// Gives nullopt for a field that is missing, not an integer or negative. The sign is tested before
// the conversion, which would turn -1 into 4294967295.
std::optional<std::uint32_t> channel_of(const bridge::call& c) {
    const auto field = c.args.find("onEvent");
    if (field == c.args.end() || !field->is_number_integer() || field->get<std::int64_t>() < 0) {
        return std::nullopt;
    }
    return field->get<std::uint32_t>();
}

}  // namespace

void register_http_client_operations(bridge::operation_registry& registry,
                                     std::shared_ptr<const permission_authority> authority) {
    // Both handlers capture this pointer, so the flags live as long as either handler does.
    auto running = std::make_shared<running_exchanges>();
    // The answer streams through the page's channel: "head" (status, headers), then "chunk"
    // messages with the body's bytes in Base64; the call itself answers when the body has ended.
    registry.add(op_http_fetch,
                 [authority, running](const bridge::call& c, bridge::responder& out) -> result<bridge::answer> {
                     std::string url = optional_string_arg(c.args, "url").value_or("");
                     if (url.empty() && c.args.is_object() && c.args.contains("clientConfig")) {
                         url = optional_string_arg(c.args["clientConfig"], "url").value_or("");
                     }
                     // A refused URL returns here, before a flag is registered or a connection
                     // made.
                     if (auto allowed = authority->check_http_url(url); !allowed) {
                         return fail(allowed.message());
                     }
                     auto request = request_from(c);
                     if (!request) {
                         return fail(request.message());
                     }
                     const auto channel = channel_of(c);
                     if (!channel) {
                         return fail("http|fetch: the answer needs a channel (onEvent)");
                     }
                     // Registered just before the blocking call, so that a cancel can find the
                     // flag while it runs.
                     auto cancel = running->start(*channel);
                     auto done = run_http_exchange(
                         request.value(),
                         [&](const http_head& head) {
                             // An array of pairs keeps the order and any repeated names, such as
                             // several Set-Cookie lines, which an object would merge.
                             nlohmann::json headers = nlohmann::json::array();
                             for (const auto& [name, value] : head.headers) {
                                 headers.push_back({name, value});
                             }
                             out.emit(*channel, {{"event", "head"},
                                                 {"status", head.status},
                                                 {"statusText", head.status_text},
                                                 {"headers", headers}});
                         },
                         [&](std::span<const std::uint8_t> piece) {
                             out.emit(*channel, {{"event", "chunk"}, {"data", to_base64(piece)}});
                         },
                         *cancel);
                     // Runs before the result is examined, so failed and cancelled exchanges drop
                     // their entry too.
                     running->finish(*channel, cancel);
                     if (!done) {
                         return fail(done.message());
                     }
                     return bridge::answer(nlohmann::json(nullptr));
                 });
    registry.add(op_http_fetch_cancel, [running](const bridge::call& c, bridge::responder&) -> result<bridge::answer> {
        // A missing channel is not an error here: the page gets null either way, and a fetch that
        // was stopped reports it through its own call.
        if (const auto channel = channel_of(c)) {
            running->cancel(*channel);
        }
        return bridge::answer(nlohmann::json(nullptr));
    });
}

// The authority is obtained for the application's identifier and then kept by the fetch handler.
result<void> http_client_service::initialise(service_context& ctx) {
    register_http_client_operations(ctx.operations, shared_permission_authority(ctx.context.config.identifier));
    return {};
}

}  // namespace tolvane::services
