// The transport's side of bodies sent in pieces: a piece call is gathered and answered at once; a
// call that names a gathered body gets it in place of its own empty body. The page's half is in
// shell_bridge.js.
#pragma once

#include <optional>
#include <string_view>

#include "bridge/body_pieces.hpp"
#include "bridge/call.hpp"
#include "bridge/router.hpp"

namespace tolvane::bridge {

// The operation path of a piece, and the request headers (lower case) of pieces and of the call.
inline constexpr std::string_view body_piece_operation = "__body_piece";
inline constexpr const char* body_header = "tolvane-body";
inline constexpr const char* body_offset_header = "tolvane-body-offset";
inline constexpr const char* body_size_header = "tolvane-body-size";

// Anywhere. The answer when the transport has dealt with the call itself (a piece, or a call whose
// body cannot be put together); nothing when the call, its body in place, goes on to the router.
std::optional<reply> gather_body(body_pieces& pieces, call& c);

}  // namespace tolvane::bridge
