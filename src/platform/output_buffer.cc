#include "platform/output_buffer.h"

#include <algorithm>

namespace platform {

void OutputBuffer::writeFilling(const char* bytes, std::size_t length) {
    while (length > 0) {
        const std::size_t count = std::min(Capacity - size_, length);
        std::memcpy(gathered_.get() + size_, bytes, count);
        size_ += count;
        bytes += count;
        length -= count;
        if (size_ == Capacity) flush();
    }
}

void OutputBuffer::flush() {
    std::size_t at = 0;
    while (at < size_) {
        std::size_t written = 0;
        if (!sink_(gathered_.get() + at, size_ - at, &written) || written == 0) break;
        at += std::min(written, size_ - at);
    }
    size_ = 0;
}

}  // namespace platform
