#include "platform/output_buffer.h"

#include <algorithm>

namespace platform {

void OutputBuffer::writeFilling(const char* bytes, std::size_t length) {
    while (length > 0) {
        const std::size_t count = std::min(Capacity - size, length);
        std::memcpy(gathered.get() + size, bytes, count);
        size += count;
        bytes += count;
        length -= count;
        if (size == Capacity) flush();
    }
}

void OutputBuffer::flush() {
    std::size_t at = 0;
    while (at < size) {
        std::size_t written = 0;
        if (!sink(gathered.get() + at, size - at, &written) || written == 0) break;
        at += std::min(written, size - at);
    }
    size = 0;
}

}  // namespace platform
