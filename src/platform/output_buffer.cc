/*
 * Takes the writes that reach or pass the free room: it tops up the buffer and hands it on
 * whenever full, so size_ stays below Capacity between calls.
 */
#include "platform/output_buffer.h"

#include <algorithm>

#include "platform/whole_write.h"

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
    writeWhole(sink_, gathered_.get(), size_);
    size_ = 0;
}

}  // namespace platform
