/*
 * Serves canned answers to HTTP requests and records what was asked. The constructor opens the
 * listener and starts one thread, which takes a connection, reads the request head, looks the path
 * up and sends the route before it takes the next. Tests fill the table with set() and build
 * addresses with url(). The table and the records are shared with that thread under m_mutex, and
 * the destructor stops and joins it.
 */
#pragma once
// A small HTTP/1.1 server on a free loopback port, one connection at a time, for the updater.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::testing {

class loopback_http {
public:
    struct route {
        int status = 200;
        std::string body;
        bool drip = false;  // a few bytes at a time, slowly, until the client goes or the server stops
    };

    loopback_http() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays zero from the initialiser, which lets the kernel choose a free one.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        // Reads back the chosen port, which url() needs.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because serve() uses the listener at once.
        m_thread = std::thread([this] { serve(); });
    }
    ~loopback_http() {
        // Set before the shutdown, so that a slow answer still being sent ends early. The shutdown
        // then wakes a waiting accept4, and the join keeps the members alive until the thread is
        // done.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    loopback_http(const loopback_http&) = delete;
    loopback_http& operator=(const loopback_http&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    void set(const std::string& path, route r) {
        // May be called while the server runs; a request already looked up keeps its own copy of
        // the old route.
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(r);
    }
    std::string last_request_headers() {
        std::lock_guard lock(m_mutex);
        return m_last_request;
    }
    std::vector<std::string> requested_paths() {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    void serve() {
        while (!m_stopping) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            // The shutdown in the destructor ends up here and finishes the thread.
            if (client < 0) {
                return;
            }
            std::string request;
            char buffer[4096];
            // Reads to the blank line that ends the head, which may arrive in several pieces.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // The path lies between the first two spaces. In "GET /a.json HTTP/1.1" start is 4 and
            // the next space is at 11, so 7 characters are taken. A query string stays part of the
            // path.
            const auto start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            route r{404, "not found"};
            {
                std::lock_guard lock(m_mutex);
                m_last_request = request;
                m_paths.push_back(path);
                if (const auto found = m_routes.find(path); found != m_routes.end()) {
                    // Copied, so the sending below needs no lock and set() is not held up by a
                    // slow client.
                    r = found->second;
                }
            }
            const std::string head = "HTTP/1.1 " + std::to_string(r.status) +
                                     " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                                     "\r\nConnection: close\r\n\r\n";
            const std::string all = head + r.body;
            std::size_t sent = 0;
            while (sent < all.size() && !m_stopping) {
                const std::size_t step = !r.drip ? all.size() - sent : (sent < head.size() ? head.size() - sent : 8);
                // MSG_NOSIGNAL turns a client that has hung up into an error return; otherwise
                // SIGPIPE could end the whole test process.
                const ssize_t n = ::send(client, all.data() + sent, step, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
                if (r.drip) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            ::close(client);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    // Atomic because the destructor's thread writes it while the server thread reads it without
    // the mutex.
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::map<std::string, route> m_routes;
    std::string m_last_request;
    std::vector<std::string> m_paths;
    std::thread m_thread;
};

}  // namespace tolvane::testing
