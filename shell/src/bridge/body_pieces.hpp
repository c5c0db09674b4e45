// Large bodies of bridge calls arrive in pieces, so that no other call waits behind one long
// transfer; the pieces of each body are gathered here until the call that carries it comes.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/result.hpp"

namespace tolvane::bridge {

class body_pieces {
public:
    // Anywhere. Appends the piece that starts at offset to the body named id, whose whole size is
    // total. Pieces come in order: the first at offset 0, each where the one before ended.
    result<void> add(const std::string& id, std::uint64_t offset, std::uint64_t total, std::vector<std::uint8_t> piece);

    // Anywhere. Hands over the whole body named id and forgets it; fails when a piece is missing.
    result<std::vector<std::uint8_t>> take(const std::string& id);

    // Anywhere. Forgets every body (a new document replaced the page that sent them).
    void clear();

    [[nodiscard]] std::size_t pending() const;

private:
    struct body {
        std::uint64_t total = 0;
        std::vector<std::uint8_t> bytes;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, body> m_bodies;
};

}  // namespace tolvane::bridge
