/*
 * Tests how a raw body sent as a run of piece calls is put together and handed to the call that
 * names it. gather_body answers a piece itself, while for a call that may go on it returns nothing
 * and leaves the complete body in the call. The state between calls lives in body_pieces under the
 * id from the body header, so bodies with different ids can be under way together. A refusal is an
 * answer with ok false and an error text.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "bridge/body_pieces.hpp"
#include "bridge/piece_transport.hpp"

namespace tolvane::bridge {
namespace {

using bytes_t = std::vector<std::uint8_t>;

// Values run from 0 to 255 and wrap, so byte 256 is 0 again.
bytes_t counting(std::size_t n) {
    bytes_t b(n);
    std::iota(b.begin(), b.end(), std::uint8_t{0});
    return b;
}

// Offset and size travel as decimal header text. The size is that of the whole body, not of this
// piece.
call piece_call(const std::string& id, std::uint64_t offset, std::uint64_t size, bytes_t body,
                page_kind kind = page_kind::local) {
    call c;
    c.operation = std::string(body_piece_operation);
    c.raw = true;
    c.body = std::move(body);
    c.headers = {
        {body_header, id}, {body_offset_header, std::to_string(offset)}, {body_size_header, std::to_string(size)}};
    c.origin = {"main", "main", kind};
    return c;
}

// Carries the id of a body sent earlier and no bytes of its own.
call named_call(const std::string& id) {
    call c;
    c.operation = "fs|write_file";
    c.raw = true;
    c.headers = {{body_header, id}, {"path", "%2Ftmp%2Fa"}};
    c.origin = {"main", "main", page_kind::local};
    return c;
}

// Sends the body in pieces of the given size through the transport, as the page does.
void send(body_pieces& pieces, const std::string& id, const bytes_t& body, std::size_t piece_size) {
    // 10000 bytes in pieces of 4096 go out as 4096, 4096 and 1808. An empty body would send no
    // piece at all.
    for (std::size_t offset = 0; offset < body.size(); offset += piece_size) {
        const auto end = std::min(body.size(), offset + piece_size);
        auto c = piece_call(id, offset, body.size(),
                            bytes_t(body.begin() + static_cast<long>(offset), body.begin() + static_cast<long>(end)));
        const auto answered = gather_body(pieces, c);
        // A failed assertion leaves this helper only; the calling test runs on.
        ASSERT_TRUE(answered.has_value());
        ASSERT_TRUE(answered->ok) << answered->error;
    }
}

TEST(BodyPieces, TheCallGetsTheWholeBodyBackInOrder) {
    // Covers a short single piece, one that is exactly full, and three pieces with a short last
    // one.
    for (const std::size_t size : {1UL, 7UL, 4096UL, 10000UL}) {
        body_pieces pieces;
        const auto body = counting(size);
        send(pieces, "1", body, 4096);
        auto c = named_call("1");
        EXPECT_FALSE(gather_body(pieces, c).has_value()) << size;
        EXPECT_EQ(c.body, body) << size;
        // the naming header is the transport's: the operation sees only its own headers
        EXPECT_EQ(c.headers, (std::map<std::string, std::string>{{"path", "%2Ftmp%2Fa"}}));
        // Handing the body over also removes it from the store.
        EXPECT_EQ(pieces.pending(), 0U);
    }
}

TEST(BodyPieces, BodiesSentAtOnceStayApart) {
    body_pieces pieces;
    const auto first = counting(9000);
    const bytes_t second(9000, 0xAB);
    // The pieces of the two bodies alternate, b ahead of a. As 3000 is not a multiple of 256, the
    // pieces of the counting body differ from one another, so a swapped order would show.
    for (std::size_t offset = 0; offset < 9000; offset += 3000) {
        auto a = piece_call(
            "a", offset, 9000,
            bytes_t(first.begin() + static_cast<long>(offset), first.begin() + static_cast<long>(offset + 3000)));
        auto b = piece_call("b", offset, 9000, bytes_t(3000, 0xAB));
        ASSERT_TRUE(gather_body(pieces, b)->ok);
        ASSERT_TRUE(gather_body(pieces, a)->ok);
    }
    auto call_b = named_call("b");
    auto call_a = named_call("a");
    EXPECT_FALSE(gather_body(pieces, call_b).has_value());
    EXPECT_FALSE(gather_body(pieces, call_a).has_value());
    EXPECT_EQ(call_a.body, first);
    EXPECT_EQ(call_b.body, second);
}

TEST(BodyPieces, RefusesWhatDoesNotMakeOneBody) {
    struct step {
        std::uint64_t offset;
        std::uint64_t size;
        std::size_t length;
    };
    struct fault {
        const char* what;
        std::vector<step> pieces;
        const char* error;  // of the last piece, or of the call when every piece was taken
    };
    // A piece must start where the gathered bytes end: after 10 bytes an offset of 20 skips ahead,
    // and after 20 bytes an offset of 10 repeats. The piece past the end has the right offset, but
    // 10 + 25 = 35 exceeds 30.
    const std::vector<fault> faults = {
        {"a piece that skips ahead", {{0, 30, 10}, {20, 30, 10}}, "does not follow"},
        {"a piece sent twice", {{0, 30, 10}, {10, 30, 10}, {10, 30, 10}}, "does not follow"},
        {"a piece past the end", {{0, 30, 10}, {10, 30, 25}}, "does not follow"},
        {"a first piece larger than the body", {{0, 5, 10}}, "larger than the body"},
        {"a size that changes", {{0, 30, 10}, {10, 40, 10}}, "does not follow"},
        {"no first piece", {{10, 30, 10}}, "no first piece"},
        {"a missing last piece", {{0, 30, 10}, {10, 30, 10}}, "incomplete: 20 of 30 bytes"},
    };
    for (const auto& f : faults) {
        body_pieces pieces;
        std::string error;
        for (const auto& p : f.pieces) {
            auto c = piece_call("1", p.offset, p.size, bytes_t(p.length, 1));
            const auto answered = gather_body(pieces, c);
            ASSERT_TRUE(answered.has_value()) << f.what;
            if (!answered->ok) {
                error = answered->error;
                break;
            }
        }
        // Each piece was taken, so the fault has to surface when a call names the body, here with
        // 20 of 30 bytes present.
        if (error.empty()) {
            auto c = named_call("1");
            const auto answered = gather_body(pieces, c);
            ASSERT_TRUE(answered.has_value()) << f.what << ": the call went on";
            error = answered->error;
        }
        EXPECT_NE(error.find(f.error), std::string::npos) << f.what << ": " << error;
        // a refused body is not kept half-gathered
        auto later = named_call("1");
        // A naming call is answered here only when it is refused, so a set value shows that the id
        // yields no body.
        EXPECT_TRUE(gather_body(pieces, later).has_value()) << f.what;
    }
}

TEST(BodyPieces, OnlyTheApplicationsOwnPageSendsPieces) {
    body_pieces pieces;
    // The piece is well formed, 3 of 3 bytes at offset 0, so the remote page kind alone causes the
    // refusal.
    auto c = piece_call("1", 0, 3, {1, 2, 3}, page_kind::remote);
    const auto answered = gather_body(pieces, c);
    ASSERT_TRUE(answered.has_value());
    EXPECT_FALSE(answered->ok);
    EXPECT_EQ(answered->error, "operation __body_piece not allowed");
    EXPECT_EQ(pieces.pending(), 0U);
}

TEST(BodyPieces, ACallNamesOnlyABodyThatWasSentAndCarriesNoneOfItsOwn) {
    body_pieces pieces;
    auto unknown = named_call("7");
    EXPECT_EQ(gather_body(pieces, unknown)->error, "body 7 was not sent");

    send(pieces, "8", counting(10), 4);
    auto both = named_call("8");
    // Body 8 arrived whole, as 4, 4 and 2 bytes, so the call's own byte is the cause of the
    // refusal.
    both.body = {1};
    EXPECT_FALSE(gather_body(pieces, both)->ok);
}

TEST(BodyPieces, ANewDocumentDropsWhatTheOldOneSent) {
    body_pieces pieces;
    auto first = piece_call("1", 0, 20, bytes_t(10, 1));
    ASSERT_TRUE(gather_body(pieces, first)->ok);
    pieces.clear();
    // Offset 10 would follow the 10 bytes sent earlier, so the "no first piece" error shows that
    // clear removed them.
    auto rest = piece_call("1", 10, 20, bytes_t(10, 1));
    EXPECT_NE(gather_body(pieces, rest)->error.find("no first piece"), std::string::npos);
}

TEST(BodyPieces, CallsWithoutANamedBodyPassUntouched) {
    body_pieces pieces;
    call c;
    c.operation = "fs|write_file";
    c.raw = true;
    c.body = {1, 2, 3};
    c.headers = {{"path", "x"}};
    // With no body header there is nothing to look up, and the call goes on with its own bytes.
    EXPECT_FALSE(gather_body(pieces, c).has_value());
    EXPECT_EQ(c.body, (bytes_t{1, 2, 3}));
}

}  // namespace
}  // namespace tolvane::bridge
