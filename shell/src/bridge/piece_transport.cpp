/*
 * Stands between an incoming call and the router for bodies sent in pieces. gather_body stores a
 * piece call in body_pieces and answers it at once, or swaps a gathered body into the call that
 * names it. Other calls pass through unchanged.
 */
#include "bridge/piece_transport.hpp"

#include <charconv>
#include <cstdint>

namespace tolvane::bridge {

namespace {

std::optional<std::uint64_t> header_number(const call& c, const char* name) {
    const auto found = c.headers.find(name);
    if (found == c.headers.end()) {
        return std::nullopt;
    }
    const std::string& text = found->second;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so "12a" leaves end short of
    // the text and is refused; a number beyond 64 bits sets ec.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

reply refusal(std::string message) {
    reply r;
    r.error = std::move(message);
    return r;
}

}  // namespace

std::optional<reply> gather_body(body_pieces& pieces, call& c) {
    const auto named = c.headers.find(body_header);
    if (c.operation == body_piece_operation) {
        // only the application's own page may hand the shell a body, as it may call it
        if (c.origin.kind != page_kind::local) {
            return refusal("operation " + c.operation + " not allowed");
        }
        const auto offset = header_number(c, body_offset_header);
        const auto total = header_number(c, body_size_header);
        if (!c.raw || named == c.headers.end() || !offset || !total) {
            return refusal("a body piece needs its body's name, its offset and the body's size");
        }
        if (auto added = pieces.add(named->second, *offset, *total, std::move(c.body)); !added) {
            return refusal(added.message());
        }
        reply r;
        r.ok = true;
        r.value = nullptr;
        return r;
    }
    if (named == c.headers.end()) {
        return std::nullopt;
    }
    // The name is copied first because erasing the header destroys the string that named refers
    // to.
    const std::string id = named->second;
    c.headers.erase(named);
    // Taking the body before the checks below means that a refused call uses it up as well, so
    // nothing stays behind under that name.
    auto gathered = pieces.take(id);
    if (!c.raw || !c.body.empty()) {
        return refusal("a call that names a body sent in pieces carries no body of its own");
    }
    if (!gathered) {
        return refusal(gathered.message());
    }
    c.body = std::move(gathered.value());
    // No reply means that the caller should dispatch c, which now holds the body and no longer the
    // header.
    return std::nullopt;
}

}  // namespace tolvane::bridge
