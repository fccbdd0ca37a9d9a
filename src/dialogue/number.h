// Turning a numeric reply into a 32-bit integer.
#pragma once

#include <cstdint>
#include <string_view>

/// The value of a numeric item. Never fails: text that is no number gives 0,
/// and a number too large for its path is narrowed as the path says.
///
/// - With a full stop seen: the decimal floating value, correctly rounded to
///   a double, then to the nearest integer with ties to even; outside the
///   32-bit range, -2147483648.
/// - Otherwise, more than 11 characters: a 64-bit conversion with
///   saturation, of which the low 32 bits are kept.
/// - Otherwise: a 32-bit conversion that keeps the low 32 bits of the exact
///   value.
///
/// &H, &O and &B (either case) in front of the digits choose base 16, 8 or 2.
/// Only the first 22 characters of the item count, as for a reply cut at the
/// numeric item's limit.
std::int32_t itemToInteger(std::string_view item, bool fractionSeen);

/// Reads a numeric item of the current reply into destination by the
/// general rule: readIntegerReply (in reply.h) where the reply is no common
/// one.
bool readIntegerReplyByRule(std::int32_t& destination);
