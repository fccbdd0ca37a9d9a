#include "platform/text_mode_input.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
constexpr unsigned char EndOfFileMarker = 26;

}  // namespace

TextModeInput::TextModeInput(Read read, std::size_t blockSize)
    : read_(std::move(read)),
      blockSize_(blockSize),
      block_(std::make_unique<unsigned char[]>(blockSize + 1)) {}

// The text mode's rule, over the raw bytes of one read, written from out on;
// the count written. A CR at the end of the raw bytes is held back until the
// next read shows what follows it.
std::size_t TextModeInput::translate(const unsigned char* raw, std::size_t count,
                                     unsigned char* out) {
    unsigned char* const first = out;
    const unsigned char* const end = raw + count;
    if (carriageReturnHeld_) {
        carriageReturnHeld_ = false;
        const bool lineEnd = *raw == LineFeed;
        if (lineEnd) ++raw;
        *out++ = lineEnd ? LineFeed : CarriageReturn;
    }
    while (raw != end) {
        // A run of bytes that the rule leaves alone moves as one.
        const unsigned char* const stop = std::find_if(raw, end, [](unsigned char byte) {
            return byte == CarriageReturn || byte == EndOfFileMarker;
        });
        const auto run = static_cast<std::size_t>(stop - raw);
        if (out != raw) std::memmove(out, raw, run);
        out += run;
        raw = stop;
        if (raw == end) break;
        if (*raw == EndOfFileMarker) {
            ended_ = true;
            break;
        }
        ++raw;
        if (raw == end) {
            carriageReturnHeld_ = true;
            break;
        }
        if (*raw != LineFeed) *out++ = CarriageReturn;
    }
    return static_cast<std::size_t>(out - first);
}

InputSpan TextModeInput::span() {
    if (next_ == end_) {
        next_ = end_ = nullptr;
        while (!ended_) {
            const std::size_t count = read_(block_.get() + 1, blockSize_);
            if (count == 0) {
                // A CR at the very end of the input is kept.
                if (!carriageReturnHeld_) break;
                carriageReturnHeld_ = false;
                block_[0] = CarriageReturn;
                next_ = block_.get();
                end_ = next_ + 1;
                break;
            }
            const std::size_t translated = translate(block_.get() + 1, count, block_.get());
            if (translated != 0) {
                next_ = block_.get();
                end_ = next_ + translated;
                break;
            }
        }
    }
    const InputSpan bytes{next_, end_};
    next_ = end_;
    return bytes;
}

std::size_t TextModeInput::read(unsigned char* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        if (next_ == end_) {
            const InputSpan more = span();
            if (more.first == more.end) break;
            next_ = more.first;
            end_ = more.end;
        }
        const std::size_t n = std::min(length - done, static_cast<std::size_t>(end_ - next_));
        std::memcpy(bytes + done, next_, n);
        next_ += n;
        done += n;
    }
    return done;
}

}  // namespace platform
