/*
 * Makes the PKCE and state values of a browser sign-in and collects its code from one HTTP request
 * on a loopback socket. open() binds the port, and wait_for_code() polls the listener together
 * with the accepted connections. serve_ready() gathers bytes until a request head is complete, and
 * code_from_redirect() judges its first line. That verdict picks the page the browser gets and is
 * also what the caller receives. The first full request ends the wait, good or bad, so another
 * attempt needs a new object.
 */
#include "services/loopback_redirect.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

#include "services/call_args.hpp"

namespace tolvane {

namespace {

constexpr std::size_t max_request_head = std::size_t{16} * 1024;
constexpr std::size_t max_connections = 16;
// Also the longest a cancel or a passed deadline goes unnoticed while no socket has anything to
// report.
constexpr int poll_interval_ms = 200;

void ensure_sodium() {
    // safe to call more than once and from any thread
    static const bool ready = sodium_init() >= 0;
    static_cast<void>(ready);
}

// Takes a count of random bytes, not of characters: 24 bytes come out as 32 characters, since
// Base64 turns 3 bytes into 4.
std::string random_text(std::size_t bytes) {
    ensure_sodium();
    std::vector<std::uint8_t> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return base64url(buffer);
}

// The plus signs go first, so an encoded one survives: "a+b%2Bc" becomes "a b+c". Text that does
// not decode becomes empty, which the callers treat like a missing value.
std::string query_decode(std::string_view text) {
    std::string plus_as_space(text);
    for (char& c : plus_as_space) {
        if (c == '+') {
            c = ' ';
        }
    }
    auto decoded = percent_decode(plus_as_space);
    return decoded ? decoded.value() : std::string();
}

// `present` tells a field without a value from no field at all, so a bare "error" still counts as
// a refusal.
struct query_value {
    bool present = false;
    std::string value;
};

// The first field of that name wins: "code=a&code=b" gives "a". Names are decoded before they are
// compared.
query_value query_field(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = pair.find('=');
        if (query_decode(pair.substr(0, eq)) == name) {
            return {true, eq == std::string_view::npos ? std::string() : query_decode(pair.substr(eq + 1))};
        }
    }
    return {};
}

// sodium_memcmp takes the same time wherever the texts differ, but needs equal lengths, hence the
// size test before it. Two empty texts do not match, so "state=" cannot pass against an empty
// expected state.
bool same_secret(std::string_view a, std::string_view b) {
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool plain_token(std::string_view text) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    return !text.empty() && text.size() <= 64 && std::ranges::all_of(text, plain);
}

namespace {

std::string http_page(bool signed_in) {
    const std::string body =
        signed_in ? "<!doctype html><meta charset=\"utf-8\"><title>Tolvane</title>"
                    "<p>You are signed in. You can close this window and return to Tolvane.</p>"
                  : "<!doctype html><meta charset=\"utf-8\"><title>Tolvane</title>"
                    "<p>The sign-in did not succeed. You can close this window and try again in Tolvane.</p>";
    return std::string(signed_in ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 400 Bad Request\r\n") +
           "Content-Type: text/html; charset=utf-8\r\n"
           "Cache-Control: no-store\r\n"
           "Connection: close\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

void send_all(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // Without MSG_NOSIGNAL, a browser that has already hung up would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A page that cannot be delivered does not change the outcome of the sign-in.
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

struct connection {
    int fd = -1;
    std::string head;
};

enum class read_state { partial, complete, too_long, closed };

// Does a single recv, which returns at once because poll has just reported the socket. A closed
// peer and a read error are treated alike.
read_state read_more(connection& c) {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) {
        return read_state::closed;
    }
    c.head.append(buffer.data(), static_cast<std::size_t>(n));
    // The whole head is searched, not just the new bytes, because the blank line may be split over
    // two reads. It is also tested before the size, so a head that ends in the read that crosses
    // the limit still counts.
    if (c.head.find("\r\n\r\n") != std::string::npos) {
        return read_state::complete;
    }
    // The limit is checked after the append: a head of 16383 bytes may grow by one full read to
    // 20479 before it is refused.
    return c.head.size() < max_request_head ? read_state::partial : read_state::too_long;
}

std::string_view request_line(std::string_view head) {
    return head.substr(0, head.find("\r\n"));
}

void accept_one(int listener, std::vector<connection>& connections) {
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
        return;
    }
    // Beyond the limit a connection is accepted and closed at once; left pending, it would keep
    // the listener readable and make the poll loop spin.
    if (connections.size() < max_connections) {
        connections.push_back({accepted, {}});
    } else {
        ::close(accepted);
    }
}

// Reads what the ready connections sent; the outcome once the first request is complete and
// answered, nothing while none is.
std::optional<result<std::string>> serve_ready(std::vector<connection>& connections, const std::vector<pollfd>& watched,
                                               std::string_view expected_state) {
    // Slot 0 is the listener, so slot i belongs to connections[i - 1]: four slots are visited as
    // 3, 2, 1 for connections 2, 1, 0. Going backwards, an erase moves only entries already
    // handled.
    for (std::size_t i = watched.size(); i-- > 1;) {
        if (watched[i].revents == 0) {
            continue;
        }
        auto& c = connections[i - 1];
        const read_state state = read_more(c);
        if (state == read_state::closed) {
            ::close(c.fd);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i - 1));
            continue;
        }
        if (state == read_state::partial) {
            continue;
        }
        // the first request is the one answered, whatever it holds
        auto outcome = state == read_state::complete ? code_from_redirect(request_line(c.head), expected_state)
                                                     : result<std::string>(fail("the browser's request was too long"));
        send_all(c.fd, http_page(outcome.ok()));
        ::shutdown(c.fd, SHUT_WR);
        // The answered connection stays in the list; the caller closes it with the others.
        return outcome;
    }
    return std::nullopt;
}

}  // namespace

std::string base64url(std::span<const std::uint8_t> bytes) {
    ensure_sodium();
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length includes a terminating NUL, so 3 bytes need room for 5 characters; the
    // resize below cuts the text to 4.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
    out.resize(out.find('\0'));
    return out;
}

std::string pkce_challenge(std::string_view verifier) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    // The hash covers the verifier's characters as sent to the provider, not the random bytes
    // behind them.
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return base64url(digest);
}

pkce_pair make_pkce_pair() {
    pkce_pair pair;
    pair.verifier = random_text(32);
    pair.challenge = pkce_challenge(pair.verifier);
    return pair;
}

std::string random_state() {
    return random_text(24);
}

result<std::string> code_from_redirect(std::string_view request_line, std::string_view expected_state) {
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space == std::string_view::npos ? 0 : first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos ||
        request_line.substr(0, first_space) != "GET") {
        return fail("the browser's request was not the sign-in redirect");
    }
    // In "GET /?code=a&state=b HTTP/1.1" the spaces are at 3 and 20, so the target is the 16
    // characters from position 4.
    const std::string_view target = request_line.substr(first_space + 1, second_space - first_space - 1);
    const auto question = target.find('?');
    // Without a question mark the whole target is compared; a plain "/" passes here and then fails
    // for lack of a state.
    if (target.substr(0, question) != "/") {
        return fail("the browser's request was not the sign-in redirect");
    }
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    const auto state = query_field(query, "state");
    // The state comes before the other fields, so a request that does not belong to this sign-in
    // cannot report a refusal or supply a code.
    if (!state.present || !same_secret(state.value, expected_state)) {
        return fail("the redirect does not belong to this sign-in (its state differs)");
    }
    if (const auto error = query_field(query, "error"); error.present) {
        return fail(plain_token(error.value) ? "the sign-in was refused (" + error.value + ")"
                                             : std::string("the sign-in was refused"));
    }
    auto code = query_field(query, "code");
    // Covers a missing code, an empty one and one that does not decode.
    if (code.value.empty()) {
        return fail("the redirect carried no code");
    }
    return std::move(code.value);
}

result<std::unique_ptr<loopback_redirect>> loopback_redirect::open() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fail("the sign-in could not open a loopback socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // getsockname replaces the port 0 in `address` with the one bind chose. As the socket already
    // listens, a browser may connect before wait_for_code() is called.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return fail("the sign-in could not listen on the loopback address");
    }
    return std::unique_ptr<loopback_redirect>(new loopback_redirect(fd, ntohs(address.sin_port)));
}

loopback_redirect::~loopback_redirect() {
    close_listener();
}

// Resetting the descriptor keeps the destructor from closing the same number again after a wait,
// when it may already belong to something else.
void loopback_redirect::close_listener() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::string loopback_redirect::redirect_uri() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

result<std::string> loopback_redirect::wait_for_code(std::string_view expected_state, std::chrono::milliseconds timeout,
                                                     const std::atomic<bool>& cancel) {
    if (m_fd < 0) {
        return fail("the sign-in listener has already answered");
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // browsers may open idle connections ahead of the real one, so every open one is watched
    std::vector<connection> connections;
    // Each return below goes through here, so the listener and the open connections are closed
    // whatever the outcome.
    const auto finish = [&](result<std::string> outcome) {
        for (auto& c : connections) {
            ::close(c.fd);
        }
        close_listener();
        return outcome;
    };
    for (;;) {
        if (cancel.load()) {
            return finish(fail(sign_in_cancelled_message));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return finish(fail(sign_in_timed_out_message));
        }
        // Rebuilt each round, since connections come and go; the listener must stay first and the
        // rest in the order of `connections`.
        std::vector<pollfd> watched{{m_fd, POLLIN, 0}};
        for (const auto& c : connections) {
            watched.push_back({c.fd, POLLIN, 0});
        }
        const int ready = ::poll(watched.data(), watched.size(), poll_interval_ms);
        if (ready < 0 && errno != EINTR) {
            return finish(fail("the sign-in listener failed"));
        }
        // Nothing ready or a signal: go round again, which checks cancel and the deadline.
        if (ready <= 0) {
            continue;
        }
        if (auto outcome = serve_ready(connections, watched, expected_state)) {
            return finish(std::move(*outcome));
        }
        // A new connection is not read in this round. It joins the next poll, so that recv does
        // not block on a silent one.
        if ((watched[0].revents & POLLIN) != 0) {
            accept_one(m_fd, connections);
        }
    }
}

}  // namespace tolvane
