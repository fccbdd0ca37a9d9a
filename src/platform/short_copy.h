// Copies of the short byte strings that most pieces of output and most
// packed recipes are.
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

/// Copies length bytes, from and to not overlapping. The short pieces most
/// copies are go by a few moves of fixed size, overlapping where the length
/// is between two of them, instead of a call; so do pieces of up to
/// MostByMoves bytes, 16 at a time.
inline void copyShort(char* to, const char* from, std::size_t length) {
    constexpr std::size_t MostByMoves = 64;
    if (length > MostByMoves) {
        std::memcpy(to, from, length);
    } else if (length > 16) {
        for (std::size_t i = 0; i + 16 < length; i += 16) std::memcpy(to + i, from + i, 16);
        std::memcpy(to + length - 16, from + length - 16, 16);
    } else if (length >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else if (length != 0) {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

}  // namespace platform
