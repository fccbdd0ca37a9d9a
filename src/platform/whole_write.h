// The one rule for handing bytes to a write that may take fewer than it is
// given, for every path that writes outside a signal handler.
#pragma once

#include <algorithm>
#include <cstddef>

namespace platform {

/// Writes every byte by `write(bytes, length, &taken)`, which returns whether
/// it succeeded and may take fewer bytes than it is given (WriteFile, a
/// gathering's sink): it goes on after a short write; a failed write, or one
/// that takes nothing and so would never finish, ends it, and the rest is
/// lost, as an unbuffered write would lose it.
template <typename Write>
void writeWhole(Write&& write, const char* bytes, std::size_t length) {
    while (length > 0) {
        std::size_t taken = 0;
        if (!write(bytes, length, &taken) || taken == 0) return;
        taken = std::min(taken, length);
        bytes += taken;
        length -= taken;
    }
}

}  // namespace platform
