#pragma once
// Google sign-in for the page as native applications do it: the system browser opens the
// authorisation endpoint, the one-shot loopback listener takes the redirect (PKCE S256 and a
// state check), and the code is exchanged at the token endpoint for the ID token that the page
// hands to the identity service. Google refuses its sign-in pages inside an embedded web view.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "bridge/operation_registry.hpp"
#include "platform/url_opener.hpp"
#include "services/http_exchange.hpp"
#include "services/result.hpp"

namespace tolvane {

// Answers {"idToken"}, or null when a newer sign-in took its place.
inline constexpr const char* op_google_sign_in = "google|sign_in";

std::string authorization_url(const google_sign_in_config& config, const std::string& redirect_uri,
                              const std::string& state, const std::string& challenge);
http_request token_request(const google_sign_in_config& config, const std::string& code,
                           const std::string& redirect_uri, const std::string& verifier);
// The ID token of the token endpoint's answer, or why there is none.
result<std::string> id_token_from_answer(long status, const std::string& body);

struct http_answer {
    long status = 0;
    std::string body;
};
using token_exchange = std::function<result<http_answer>(const http_request&, const std::atomic<bool>& cancel)>;

// The real exchange over libcurl.
result<http_answer> exchange_over_http(const http_request& request, const std::atomic<bool>& cancel);

// One sign-in at a time: starting one cancels the one still waiting for its browser. Any thread
// (each call blocks its worker until the browser comes back).
class google_sign_in {
public:
    google_sign_in(google_sign_in_config config, std::shared_ptr<platform::url_opener> browser,
                   token_exchange exchange = exchange_over_http,
                   std::chrono::milliseconds timeout = std::chrono::minutes(10));

    // The ID token; nullopt when a newer sign-in took over.
    result<std::optional<std::string>> run();

private:
    google_sign_in_config m_config;
    std::shared_ptr<platform::url_opener> m_browser;
    token_exchange m_exchange;
    std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    std::shared_ptr<std::atomic<bool>> m_running_cancel;
};

void register_google_sign_in_operations(bridge::operation_registry& registry,
                                        const std::shared_ptr<google_sign_in>& sign_in);

}  // namespace tolvane
