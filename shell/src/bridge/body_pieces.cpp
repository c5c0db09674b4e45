/*
 * Gathers large bodies piece by piece in a map keyed by body name and hands each one over whole.
 * add opens an entry at offset 0 and extends it with later pieces, while take removes the entry
 * and compares its length with the announced total. One mutex guards the map throughout each
 * method.
 */
#include "bridge/body_pieces.hpp"

#include <new>

namespace tolvane::bridge {

result<void> body_pieces::add(const std::string& id, std::uint64_t offset, std::uint64_t total,
                              std::vector<std::uint8_t> piece) {
    const std::lock_guard lock(m_mutex);
    if (id.empty()) {
        return fail("a body piece needs the name of its body");
    }
    auto found = m_bodies.find(id);
    if (offset == 0) {
        // a body that starts again replaces what was gathered under its name
        if (found != m_bodies.end()) {
            m_bodies.erase(found);
        }
        if (piece.size() > total) {
            return fail("a piece of body " + id + " is larger than the body");
        }
        body started;
        started.total = total;
        try {
            // Reserving the full size up front turns a body that cannot be held into an ordinary
            // failure here, before an entry is stored.
            started.bytes.reserve(static_cast<std::size_t>(total));
        } catch (const std::exception&) {
            return fail("body " + id + " of " + std::to_string(total) + " bytes does not fit in memory");
        }
        started.bytes.insert(started.bytes.end(), piece.begin(), piece.end());
        m_bodies.emplace(id, std::move(started));
        return {};
    }
    if (found == m_bodies.end()) {
        return fail("body " + id + " has no first piece");
    }
    body& b = found->second;
    // With a total of 10 and 6 bytes held, only a piece at offset 6 of at most 4 bytes fits. The
    // subtraction cannot wrap, because the held bytes never exceed the total. A misfit drops the
    // whole body, so the sender has to begin again at offset 0.
    if (total != b.total || offset != b.bytes.size() || piece.size() > b.total - b.bytes.size()) {
        m_bodies.erase(found);
        return fail("a piece of body " + id + " does not follow the pieces before it");
    }
    b.bytes.insert(b.bytes.end(), piece.begin(), piece.end());
    return {};
}

result<std::vector<std::uint8_t>> body_pieces::take(const std::string& id) {
    const std::lock_guard lock(m_mutex);
    auto found = m_bodies.find(id);
    if (found == m_bodies.end()) {
        return fail("body " + id + " was not sent");
    }
    auto b = std::move(found->second);
    // The entry goes before the length check, so an incomplete body is forgotten too and cannot be
    // resumed.
    m_bodies.erase(found);
    if (b.bytes.size() != b.total) {
        return fail("body " + id + " is incomplete: " + std::to_string(b.bytes.size()) + " of " +
                    std::to_string(b.total) + " bytes arrived");
    }
    return std::move(b.bytes);
}

void body_pieces::clear() {
    const std::lock_guard lock(m_mutex);
    m_bodies.clear();
}

std::size_t body_pieces::pending() const {
    const std::lock_guard lock(m_mutex);
    return m_bodies.size();
}

}  // namespace tolvane::bridge
