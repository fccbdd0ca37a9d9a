#include "platform/output_buffer.h"

#include <algorithm>

namespace platform {

void OutputBuffer::write(const char* bytes, std::size_t length) {
    while (length > 0) {
        const std::size_t room = Capacity - gathered.size();
        const std::size_t count = std::min(room, length);
        gathered.insert(gathered.end(), bytes, bytes + count);
        bytes += count;
        length -= count;
        if (gathered.size() == Capacity) flush();
    }
}

void OutputBuffer::flush() {
    std::size_t at = 0;
    while (at < gathered.size()) {
        std::size_t written = 0;
        if (!sink(gathered.data() + at, gathered.size() - at, &written) || written == 0) break;
        at += std::min(written, gathered.size() - at);
    }
    gathered.clear();
}

}  // namespace platform
