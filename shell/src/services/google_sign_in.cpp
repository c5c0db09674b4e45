/*
 * Signs a user in through the system browser and returns the ID token to the page. A call to run()
 * opens the loopback listener, sends the browser to authorization_url(), waits for the code, then
 * passes token_request() to the exchange and reads the answer with id_token_from_answer().
 * Concurrent runs share the cancel flag in m_running_cancel: a new run sets the flag of the one
 * before it, which is how the older one comes to end with nullopt.
 */
#include "services/google_sign_in.hpp"

#include <nlohmann/json.hpp>

#include <span>

#include "services/loopback_redirect.hpp"

namespace tolvane {

namespace {

// Percent-encodes all bytes but the unreserved ones, so the result fits both a query string and a
// form body: "a b&c" becomes "a%20b%26c".
std::string form_encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned, since a negative char from UTF-8 text would index outside
    // the digit table; 0xC3 gives 12 and 3, so "%C3".
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

using field_list = std::vector<std::pair<std::string, std::string>>;

std::string form(const field_list& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) {
            out += '&';
        }
        out += form_encode(name) + "=" + form_encode(value);
    }
    return out;
}

}  // namespace

std::string authorization_url(const google_sign_in_config& config, const std::string& redirect_uri,
                              const std::string& state, const std::string& challenge) {
    // An endpoint that already has a query is continued with '&'; a second '?' would not start a
    // new parameter.
    const char joint = config.authorization_endpoint.find('?') == std::string::npos ? '?' : '&';
    return config.authorization_endpoint + joint +
           form({{"client_id", config.client_id},
                 {"redirect_uri", redirect_uri},
                 {"response_type", "code"},
                 {"scope", "openid email profile"},
                 {"state", state},
                 {"code_challenge", challenge},
                 {"code_challenge_method", "S256"}});
}

// redirect_uri must be the one sent in the authorisation URL, and the verifier must match the
// challenge that went out there; the provider compares both.
http_request token_request(const google_sign_in_config& config, const std::string& code,
                           const std::string& redirect_uri, const std::string& verifier) {
    field_list fields{{"grant_type", "authorization_code"},
                      {"code", code},
                      {"redirect_uri", redirect_uri},
                      {"client_id", config.client_id},
                      {"code_verifier", verifier}};
    // An empty secret leaves the field out altogether instead of sending it blank.
    if (!config.client_secret.empty()) {
        fields.emplace_back("client_secret", config.client_secret);
    }
    http_request request;
    request.url = config.token_endpoint;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.body = form(fields);
    return request;
}

// Looks for a token first, then a provider error, then a bad status. A 400 with
// {"error":"invalid_grant"} names that code if plain_token accepts it, and a 502 with an HTML page
// reports the status.
result<std::string> id_token_from_answer(long status, const std::string& body) {
    // With exceptions off, malformed text gives a discarded value for which is_object() is false,
    // so such bodies fall through to the status checks.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (status == 200 && json.is_object() && json.contains("id_token") && json["id_token"].is_string() &&
        !json["id_token"].get<std::string>().empty()) {
        return json["id_token"].get<std::string>();
    }
    // only the provider's error code is repeated: the rest of an answer may carry tokens
    if (json.is_object() && json.contains("error") && json["error"].is_string() &&
        plain_token(json["error"].get<std::string>())) {
        return fail("the token endpoint refused the sign-in (" + json["error"].get<std::string>() + ")");
    }
    if (status != 200) {
        return fail("the token endpoint answered with status " + std::to_string(status));
    }
    return fail("the token endpoint gave no ID token");
}

result<http_answer> exchange_over_http(const http_request& request, const std::atomic<bool>& cancel) {
    http_answer answer;
    constexpr std::size_t max_answer = std::size_t{1024} * 1024;
    auto ran = run_http_exchange(
        request, [&answer](const http_head& head) { answer.status = head.status; },
        [&answer](std::span<const std::uint8_t> piece) {
            // The body is held to 1,048,576 bytes, which bounds the memory that an answer can take
            // up.
            if (answer.body.size() + piece.size() <= max_answer) {
                answer.body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            }
        },
        cancel);
    if (!ran) {
        return fail(ran.message());
    }
    return answer;
}

google_sign_in::google_sign_in(google_sign_in_config config, std::shared_ptr<platform::url_opener> browser,
                               token_exchange exchange, std::chrono::milliseconds timeout)
    : m_config(std::move(config)), m_browser(std::move(browser)), m_exchange(std::move(exchange)), m_timeout(timeout) {}

result<std::optional<std::string>> google_sign_in::run() {
    if (m_config.client_id.empty() || m_config.authorization_endpoint.empty() || m_config.token_endpoint.empty()) {
        return fail("Google sign-in is not configured in this build");
    }
    // Shared ownership keeps the flag alive for a newer run that may set it after this one has
    // returned.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    {
        // The lock covers just the swap. Held across the waits below, it would stop a newer run
        // from reaching the flag it must set.
        std::lock_guard lock(m_mutex);
        if (m_running_cancel) {
            m_running_cancel->store(true);
        }
        m_running_cancel = cancel;
    }
    const auto superseded = [&] { return cancel->load(); };

    // The listener has to be open before the browser starts, because the redirect address in the
    // URL comes from it.
    auto listener = loopback_redirect::open();
    if (!listener) {
        return fail(listener.message());
    }
    const pkce_pair pkce = make_pkce_pair();
    const std::string state = random_state();
    const std::string redirect_uri = listener.value()->redirect_uri();
    if (auto opened = m_browser->open(authorization_url(m_config, redirect_uri, state, pkce.challenge)); !opened) {
        return fail("the system browser could not be opened: " + opened.message());
    }
    auto code = listener.value()->wait_for_code(state, m_timeout, *cancel);
    if (!code) {
        // A cancelled wait also comes back as a failure, so the flag tells a takeover from other
        // failures.
        if (superseded()) {
            return std::optional<std::string>();
        }
        return fail(code.message());
    }
    auto answer = m_exchange(token_request(m_config, code.value(), redirect_uri, pkce.verifier), *cancel);
    // This stands before the answer is looked at: a superseded run gives up its result even if the
    // exchange succeeded.
    if (superseded()) {
        return std::optional<std::string>();
    }
    if (!answer) {
        return fail(answer.message());
    }
    auto token = id_token_from_answer(answer.value().status, answer.value().body);
    if (!token) {
        return fail(token.message());
    }
    return std::optional<std::string>(std::move(token.value()));
}

// The handler shares ownership of sign_in, so the object lives as long as the registry keeps the
// handler. run() blocks it for the whole sign-in, and an empty result becomes JSON null, which the
// page can tell from an error.
void register_google_sign_in_operations(bridge::operation_registry& registry,
                                        const std::shared_ptr<google_sign_in>& sign_in) {
    registry.add(op_google_sign_in, [sign_in](const bridge::call&, bridge::responder&) -> result<bridge::answer> {
        auto token = sign_in->run();
        if (!token) {
            return fail(token.message());
        }
        if (!token.value()) {
            return bridge::answer(nlohmann::json(nullptr));
        }
        return bridge::answer(nlohmann::json{{"idToken", *token.value()}});
    });
}

}  // namespace tolvane
