#include "console/output_route.h"

#include "console/screen_writer.h"
#include "console/view.h"
#include "platform/platform.h"

using namespace platform;

OutputBuffer* OutputRoute::gathering_ = nullptr;
bool OutputRoute::gatheringAsked_ = false;

// Back to the start: the layer not asked for its gathering yet.
const RunStateReset OutputRoute::reset_{OutputRoute::forget};

namespace {

void writeToStream(const char* bytes, int length) {
    Platform& os = current();
    const HANDLE output = outputHandle();
    while (length > 0) {
        DWORD written = 0;
        if (!os.WriteFile(output, bytes, static_cast<DWORD>(length), &written)) return;
        // A write that takes nothing would never finish; its bytes go the way
        // of a failed write.
        if (written == 0 || written > static_cast<DWORD>(length)) return;
        bytes += written;
        length -= static_cast<int>(written);
    }
}

}  // namespace

void OutputRoute::writeDeciding(const char* bytes, int length, bool updateWithoutText) {
    if (length <= 0 && !updateWithoutText) return;
    if (ensureGeometry().usable()) {
        writeToScreen(bytes, length, updateWithoutText ? UpdateWithoutText : 0);
        return;
    }
    if (length <= 0) return;
    if (!gatheringAsked_) {
        gathering_ = current().gatheredOutput();
        gatheringAsked_ = true;
    }
    if (gathering_ != nullptr) {
        gathering_->write(bytes, static_cast<std::size_t>(length));
    } else {
        writeToStream(bytes, length);
    }
}

void OutputRoute::forget() {
    gathering_ = nullptr;
    gatheringAsked_ = false;
}
