// Standard input as the Windows C runtime's text mode delivers it, made from
// the raw bytes of block reads.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace platform {

/// Standard input through a block buffer of its own, with the text mode's
/// rule over its raw bytes: CR LF becomes LF; any other CR is kept (a lone
/// CR, the first of CR CR LF, a CR at the very end); a Ctrl+Z (byte 26) ends
/// the input for good, itself and everything after it dropped; every other
/// byte, 0 and 255 among them, passes as it is. The bytes are those that
/// reading the stream one byte at a time in text mode gives, wherever the
/// reads' blocks end.
class TextModeInput {
public:
    /// Reads up to length raw bytes, one read of the system; the count read,
    /// 0 at the end of the input or on an error.
    using Read = std::function<std::size_t(unsigned char* bytes, std::size_t length)>;

    static constexpr std::size_t BlockSize = std::size_t{1} << 16;

    explicit TextModeInput(Read read, std::size_t blockSize = BlockSize);

    /// Every byte the buffer holds, after a read when it holds none: the
    /// bytes of one read, or of the next as well where a read gave nothing
    /// to hand on yet (a CR whose next byte had not come). Taken from the
    /// stream and valid until the next call of either function. Empty at the
    /// end of the input or on an error, which the next call asks the system
    /// about again; after a Ctrl+Z, empty for good.
    InputSpan span();

    /// Up to length bytes; fewer only at the end of the input or on an error.
    std::size_t read(unsigned char* bytes, std::size_t length);

private:
    std::size_t translate(const unsigned char* raw, std::size_t count, unsigned char* out);

    Read read_;
    std::size_t blockSize_;
    // A byte for a CR held back from the block before, then the raw block;
    // the translated bytes are written from the start, never ahead of the
    // raw byte being read.
    std::unique_ptr<unsigned char[]> block_;
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
    bool carriageReturnHeld_ = false;
    bool ended_ = false;
};

}  // namespace platform
