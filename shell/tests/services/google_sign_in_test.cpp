// The desktop Google sign-in: PKCE, the state check, the one-shot loopback listener on real
// sockets, and the whole sign-in with a scripted browser and token endpoint.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "bridge_fakes.hpp"
#include "services/call_args.hpp"
#include "services/google_sign_in.hpp"
#include "services/loopback_redirect.hpp"

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// A socket to 127.0.0.1:port, or -1 when nobody listens there.
int connect_to(std::uint16_t port) {
    // Connecting to a loopback port without a listener is refused at once, so the result doubles
    // as a test that the port is closed. On success the caller owns the descriptor and has to
    // close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends a GET of the target and reads the whole answer; empty when the connection is refused.
std::string browser_get(std::uint16_t port, const std::string& target) {
    const int fd = connect_to(port);
    if (fd < 0) {
        return {};
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[1024];
    // recv gives 0 only once the other side closes, so this reads a whole page without looking at
    // its length, and relies on the listener closing the connection after its answer.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

std::string query_param(const std::string& url, const std::string& name) {
    // Finds name= as plain text from the first ? on, so a form body needs a ? put in front. Asking
    // for b in ?a=1&b=x%20y gives "x y"; an absent field gives an empty string, just like an empty
    // one.
    const auto start = url.find(name + "=", url.find('?'));
    if (start == std::string::npos) {
        return {};
    }
    const auto from = start + name.size() + 1;
    const auto value = url.substr(from, url.find('&', from) - from);
    return percent_decode(value).value();
}

// A fixed pair pins the derivation; the random pairs can only be checked for shape, for agreement
// between verifier and challenge, and for not repeating.
TEST(Pkce, ChallengeIsTheUrlSafeSha256OfTheVerifier) {
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mJ92K3LjwU2b2T2ELdQhbLj9uFTKh0"),
              "BPC7V4niLtRmvvf6sshjrWz8_H6u1ix2BqPZGTX-fPc");
    const pkce_pair first = make_pkce_pair();
    const pkce_pair second = make_pkce_pair();
    // 43 characters is the shortest verifier PKCE allows, and the alphabet below needs no escaping
    // in a URL.
    EXPECT_EQ(first.verifier.size(), 43u);
    EXPECT_EQ(first.verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(first.challenge, pkce_challenge(first.verifier));
    EXPECT_NE(first.verifier, second.verifier);
    EXPECT_NE(random_state(), random_state());
}

// One request line and its outcome. Either code or error is null: code is compared in full, error
// only has to occur in the message.
struct redirect_case {
    const char* name;
    const char* request_line;
    const char* code;   // nullptr when refused
    const char* error;  // part of the refusal
};

TEST(Redirect, GivesTheCodeOnlyForThisSignInsState) {
    // The state has to match in full, so its prefix s- is turned away like a missing state. The
    // rows for a refusal and for a missing code carry the right state, so it is not the state
    // check that stops them. In the first row %2F becomes a slash and + a space.
    const std::vector<redirect_case> cases = {
        {"matching state", "GET /?state=s-1&code=4%2F0Ab+c HTTP/1.1", "4/0Ab c", nullptr},
        {"fields in any order", "GET /?code=abc&scope=openid&state=s-1 HTTP/1.1", "abc", nullptr},
        {"other state", "GET /?code=abc&state=s-2 HTTP/1.1", nullptr, "state differs"},
        {"state cut short", "GET /?code=abc&state=s- HTTP/1.1", nullptr, "state differs"},
        {"empty state", "GET /?code=abc&state= HTTP/1.1", nullptr, "state differs"},
        {"no state", "GET /?code=abc HTTP/1.1", nullptr, "state differs"},
        {"refused by the provider", "GET /?error=access_denied&state=s-1 HTTP/1.1", nullptr,
         "the sign-in was refused (access_denied)"},
        {"no code", "GET /?state=s-1 HTTP/1.1", nullptr, "no code"},
        {"another path", "GET /favicon.ico?code=abc&state=s-1 HTTP/1.1", nullptr, "not the sign-in redirect"},
        {"not a GET", "POST /?code=abc&state=s-1 HTTP/1.1", nullptr, "not the sign-in redirect"},
        {"no target", "GET", nullptr, "not the sign-in redirect"},
    };
    for (const auto& c : cases) {
        const auto got = code_from_redirect(c.request_line, "s-1");
        if (c.code != nullptr) {
            ASSERT_TRUE(got.ok()) << c.name << ": " << got.message();
            EXPECT_EQ(got.value(), c.code) << c.name;
        } else {
            ASSERT_FALSE(got.ok()) << c.name;
            EXPECT_NE(got.message().find(c.error), std::string::npos) << c.name << ": " << got.message();
        }
    }
    // text from outside is not repeated unless it is a plain code
    const auto hostile = code_from_redirect("GET /?error=%3Cscript%3E&state=s-1 HTTP/1.1", "s-1");
    // The decoded value holds angle brackets, so the message leaves out the parenthesis that
    // access_denied gets above.
    EXPECT_EQ(hostile.message(), "the sign-in was refused");
}

// Gives each test an open listener and a way to wait on it from another thread. A future from
// std::async blocks in its destructor until its thread ends, so a future held by a test body is
// done before m_listener and m_cancel go away.
class Listener : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = loopback_redirect::open();
        ASSERT_TRUE(opened.ok()) << opened.message();
        m_listener = std::move(opened.value());
    }
    std::future<result<std::string>> wait(std::chrono::milliseconds timeout = 10s) {
        // launch::async forces a real thread: wait_for_code blocks until the redirect comes, and a
        // deferred call would start only at get(), after the browser's request that waits for its
        // answer.
        return std::async(std::launch::async,
                          [this, timeout] { return m_listener->wait_for_code("s-1", timeout, m_cancel); });
    }

    std::unique_ptr<loopback_redirect> m_listener;
    std::atomic<bool> m_cancel{false};
};

TEST_F(Listener, AnswersTheRedirectOnceAndThenRefusesEveryConnection) {
    EXPECT_EQ(m_listener->redirect_uri(), "http://127.0.0.1:" + std::to_string(m_listener->port()) + "/");
    auto code = wait();
    // Nothing orders this connection after the start of the waiting thread, so the port has to
    // accept connections from open() on.
    const std::string page = browser_get(m_listener->port(), "/?code=abc&state=s-1");
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("You are signed in"), std::string::npos);
    const auto got = code.get();
    ASSERT_TRUE(got.ok()) << got.message();
    EXPECT_EQ(got.value(), "abc");
    // the same redirect again, as a replay would send it
    EXPECT_EQ(connect_to(m_listener->port()), -1);
    EXPECT_FALSE(m_listener->wait_for_code("s-1", 1s, m_cancel).ok());
}

TEST_F(Listener, AWrongStateEndsTheSignInAndCloses) {
    auto code = wait();
    const std::string page = browser_get(m_listener->port(), "/?code=forged&state=attacker");
    EXPECT_EQ(page.rfind("HTTP/1.1 400", 0), 0u) << page;
    EXPECT_NE(page.find("did not succeed"), std::string::npos);
    const auto got = code.get();
    // A wrong state is final: the wait ends with the failure instead of listening on for a better
    // redirect.
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.message().find("state differs"), std::string::npos);
    // the right redirect coming late finds nobody
    EXPECT_EQ(browser_get(m_listener->port(), "/?code=abc&state=s-1"), "");
}

TEST_F(Listener, AnIdleConnectionAheadOfTheRedirectDoesNotHoldItUp) {
    auto code = wait();
    // Connects first and sends nothing. A listener that read its connections one after another
    // would sit on this one while the real redirect waits behind it.
    const int idle = connect_to(m_listener->port());
    ASSERT_GE(idle, 0);
    EXPECT_NE(browser_get(m_listener->port(), "/?code=abc&state=s-1").find("200 OK"), std::string::npos);
    EXPECT_EQ(code.get().value(), "abc");
    ::close(idle);
}

TEST_F(Listener, EndsWhenTheTimeIsUpOrItIsCancelled) {
    EXPECT_EQ(wait(300ms).get().message(), sign_in_timed_out_message);
    EXPECT_EQ(connect_to(m_listener->port()), -1);

    auto again = loopback_redirect::open();
    ASSERT_TRUE(again.ok());
    std::atomic<bool> cancel{false};
    auto waiting = std::async(std::launch::async, [&] { return again.value()->wait_for_code("s-1", 10s, cancel); });
    // The flag may be set before or after the other thread begins to wait; either way the wait has
    // to end as cancelled, not by its 10 s limit.
    cancel = true;
    EXPECT_EQ(waiting.get().message(), sign_in_cancelled_message);
}

// Follows the authorisation URL as a browser and the provider would: straight back to the
// redirect with a code and the state it was given (or another one).
class scripted_browser final : public platform::url_opener {
public:
    explicit scripted_browser(std::string forced_state = {}) : m_forced_state(std::move(forced_state)) {}
    ~scripted_browser() override {
        // A std::thread that is still joinable ends the program when destroyed. The threads hold
        // copies of port and state and not the browser, so joining needs no lock.
        for (auto& t : m_threads) {
            t.join();
        }
    }
    result<void> open(const std::string& url) override {
        std::lock_guard lock(m_mutex);
        opened.push_back(url);
        if (m_follow) {
            const std::string redirect = query_param(url, "redirect_uri");
            const std::string state = m_forced_state.empty() ? query_param(url, "state") : m_forced_state;
            // For a redirect ending in :5123/ the text after the last colon is 5123/, and stoi
            // stops at the slash.
            const auto port = static_cast<std::uint16_t>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
            // Runs on its own thread so that open() returns at once; browser_get would otherwise
            // block here, with m_mutex held, until the page is answered.
            m_threads.emplace_back([port, state] { browser_get(port, "/?code=the-code&state=" + state); });
        }
        return {};
    }
    std::size_t opened_count() {
        std::lock_guard lock(m_mutex);
        return opened.size();
    }
    std::string last_opened() {
        std::lock_guard lock(m_mutex);
        // A copy made under the lock. At least one URL must have been opened, as back() on an
        // empty vector is undefined.
        return opened.back();
    }
    void follow(bool yes) {
        std::lock_guard lock(m_mutex);
        m_follow = yes;
    }
    std::vector<std::string> opened;

private:
    std::mutex m_mutex;
    bool m_follow = true;
    std::string m_forced_state;
    std::vector<std::thread> m_threads;
};

google_sign_in_config test_config() {
    // The authorisation address already has a query, hl=en, so the other fields have to be joined
    // on with & and not with a second question mark.
    return {"client-7", "", "https://accounts.example/auth?hl=en", "https://tokens.example/token"};
}

// A token endpoint that checks the verifier against the challenge the browser was shown.
struct scripted_provider {
    explicit scripted_provider(std::shared_ptr<scripted_browser> b) : browser(std::move(b)) {}
    std::shared_ptr<scripted_browser> browser;
    http_answer answer{200, R"({"id_token":"header.claims.","access_token":"at"})"};
    std::vector<http_request> received;

    token_exchange exchange() {
        // The returned function holds this, so the provider has to outlive the google_sign_in that
        // calls it. answer is read at the time of the call, so a test may change it up to then.
        return [this](const http_request& request, const std::atomic<bool>&) -> result<http_answer> {
            received.push_back(request);
            const std::string url = "?" + request.body;
            // Plays the provider's half of PKCE: the verifier in the form has to hash to the
            // challenge in the most recently opened URL. A verifier from an earlier sign-in gets
            // status 400.
            if (query_param(url, "code") != "the-code" || pkce_challenge(query_param(url, "code_verifier")) !=
                                                              query_param(browser->last_opened(), "code_challenge")) {
                return http_answer{400, R"({"error":"invalid_grant","error_description":"Bad code verifier."})"};
            }
            return answer;
        };
    }
};

TEST(GoogleSignIn, OpensTheBrowserAndExchangesTheCodeWithItsVerifier) {
    auto browser = std::make_shared<scripted_browser>();
    scripted_provider provider(browser);
    google_sign_in sign_in(test_config(), browser, provider.exchange());
    const auto token = sign_in.run();
    ASSERT_TRUE(token.ok()) << token.message();
    EXPECT_EQ(token.value(), std::optional<std::string>("header.claims."));

    const std::string& url = browser->opened.at(0);
    EXPECT_EQ(url.rfind("https://accounts.example/auth?hl=en&client_id=client-7&", 0), 0u) << url;
    EXPECT_EQ(query_param(url, "code_challenge_method"), "S256");
    EXPECT_EQ(query_param(url, "response_type"), "code");
    EXPECT_EQ(query_param(url, "scope"), "openid email profile");
    ASSERT_EQ(provider.received.size(), 1u);
    const http_request& exchange = provider.received[0];
    EXPECT_EQ(exchange.url, "https://tokens.example/token");
    EXPECT_EQ(exchange.method, "POST");
    const std::string form = "?" + exchange.body;
    EXPECT_EQ(query_param(form, "grant_type"), "authorization_code");
    // An OAuth code exchange has to repeat the redirect URI of the authorisation request.
    EXPECT_EQ(query_param(form, "redirect_uri"), query_param(url, "redirect_uri"));
    EXPECT_EQ(query_param(form, "client_id"), "client-7");
    EXPECT_EQ(exchange.body.find("client_secret"), std::string::npos);
}

TEST(GoogleSignIn, ARedirectWithAnotherStateIsNeverExchanged) {
    auto browser = std::make_shared<scripted_browser>("forged-state");
    scripted_provider provider(browser);
    google_sign_in sign_in(test_config(), browser, provider.exchange());
    const auto token = sign_in.run();
    ASSERT_FALSE(token.ok());
    EXPECT_NE(token.message().find("state differs"), std::string::npos);
    // An empty list shows that the sign-in stopped before the exchange, not at a refusal from the
    // endpoint.
    EXPECT_TRUE(provider.received.empty());
}

TEST(GoogleSignIn, ReportsWhatTheTokenEndpointRefusedWithoutRepeatingItsAnswer) {
    auto browser = std::make_shared<scripted_browser>();
    scripted_provider provider(browser);
    provider.answer = {200, R"({"access_token":"secret-access-token"})"};
    google_sign_in sign_in(test_config(), browser, provider.exchange());
    // Comparing the whole message also proves that the access token is not in it.
    EXPECT_EQ(sign_in.run().message(), "the token endpoint gave no ID token");

    // Only the short error code is passed on, not the description; a body that is not JSON leaves
    // just the status, and an empty id_token counts as none.
    EXPECT_EQ(id_token_from_answer(400, R"({"error":"invalid_grant","error_description":"x"})").message(),
              "the token endpoint refused the sign-in (invalid_grant)");
    EXPECT_EQ(id_token_from_answer(502, "<html>proxy</html>").message(), "the token endpoint answered with status 502");
    EXPECT_EQ(id_token_from_answer(200, R"({"id_token":""})").message(), "the token endpoint gave no ID token");
}

TEST(GoogleSignIn, AClientSecretIsSentOnlyWhenConfigured) {
    auto config = test_config();
    config.client_secret = "desktop secret";
    const http_request request = token_request(config, "c", "http://127.0.0.1:1/", "v");
    // The space in the secret shows that the value is encoded for the form and decodes back to the
    // same text.
    EXPECT_EQ(query_param("?" + request.body, "client_secret"), "desktop secret");
}

TEST(GoogleSignIn, ANewSignInTakesOverFromOneStillWaiting) {
    auto browser = std::make_shared<scripted_browser>();
    scripted_provider provider(browser);
    google_sign_in sign_in(test_config(), browser, provider.exchange());
    browser->follow(false);  // the writer closed the browser tab
    auto first = std::async(std::launch::async, [&] { return sign_in.run(); });
    // Waits until the first sign-in has opened its URL; otherwise the second could start first and
    // be the one replaced.
    while (browser->opened_count() == 0) {
        std::this_thread::sleep_for(10ms);
    }
    browser->follow(true);
    const auto second = sign_in.run();
    ASSERT_TRUE(second.ok()) << second.message();
    EXPECT_TRUE(second.value().has_value());
    // Being replaced is a success without a value, not an error, which lets a caller tell it from
    // a failed sign-in.
    const auto replaced = first.get();
    ASSERT_TRUE(replaced.ok()) << replaced.message();
    EXPECT_FALSE(replaced.value().has_value());
}

TEST(GoogleSignIn, TheOperationAnswersTheIdToken) {
    auto browser = std::make_shared<scripted_browser>();
    scripted_provider provider(browser);
    bridge::operation_registry registry;
    register_google_sign_in_operations(registry,
                                       std::make_shared<google_sign_in>(test_config(), browser, provider.exchange()));
    const auto answer = testing::run(registry, testing::json_call(op_google_sign_in, nlohmann::json::object()));
    ASSERT_TRUE(answer.ok()) << answer.message();
    // The answer object is compared whole, so it may hold idToken and nothing else.
    EXPECT_EQ(std::get<nlohmann::json>(answer.value()), (nlohmann::json{{"idToken", "header.claims."}}));

    google_sign_in_config unconfigured;
    google_sign_in nothing(unconfigured, browser, provider.exchange());
    EXPECT_EQ(nothing.run().message(), "Google sign-in is not configured in this build");
}

}  // namespace
}  // namespace tolvane
