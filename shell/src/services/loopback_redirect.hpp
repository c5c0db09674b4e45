#pragma once
// The pieces of an OAuth sign-in in the system browser (OAuth 2.0 for native apps): the PKCE pair,
// the state, and a one-shot redirect listener on 127.0.0.1. No GTK here.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/result.hpp"

namespace tolvane {

// Base64 of the URL-safe alphabet without padding.
std::string base64url(std::span<const std::uint8_t> bytes);

struct pkce_pair {
    std::string verifier;   // 43 characters from 32 random bytes
    std::string challenge;  // base64url of the verifier's SHA-256 (method "S256")
};

pkce_pair make_pkce_pair();
std::string pkce_challenge(std::string_view verifier);
// An unguessable value that ties the browser's redirect to this sign-in.
std::string random_state();

// Letters, digits and "_" only, at most 64: a provider's error code ("access_denied") that may be
// repeated in a message, where other text from outside is not.
bool plain_token(std::string_view text);

// What the redirect's request line says: the code when it belongs to this sign-in, else why not.
result<std::string> code_from_redirect(std::string_view request_line, std::string_view expected_state);

// Listens on 127.0.0.1 at a port the system picks. Answers the first request that arrives, then
// closes, so a replayed or second redirect finds nobody. Any thread; one waiter at a time.
class loopback_redirect {
public:
    static result<std::unique_ptr<loopback_redirect>> open();
    ~loopback_redirect();
    loopback_redirect(const loopback_redirect&) = delete;
    loopback_redirect& operator=(const loopback_redirect&) = delete;

    [[nodiscard]] std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    [[nodiscard]] std::string redirect_uri() const;

    // Blocks until the first request (its code, or why it was refused), the time is up or cancel
    // turns true. The listener is closed afterwards in every case.
    result<std::string> wait_for_code(std::string_view expected_state, std::chrono::milliseconds timeout,
                                      const std::atomic<bool>& cancel);

private:
    loopback_redirect(int fd, std::uint16_t port) : m_fd(fd), m_port(port) {}
    void close_listener();

    int m_fd = -1;
    std::uint16_t m_port = 0;
};

inline constexpr const char* sign_in_cancelled_message = "the sign-in was cancelled";
inline constexpr const char* sign_in_timed_out_message = "the sign-in in the browser was not finished in time";

}  // namespace tolvane
