/*
 * Picks the route for output that the inline fast path in writeOutput does not take. A usable
 * geometry sends it to the screen writer; otherwise it goes to the layer's gathering or, where
 * there is none, to the stream in as many writes as it takes.
 */
#include "console/output_route.h"

#include "console/screen_writer.h"
#include "console/view.h"
#include "platform/platform.h"
#include "platform/whole_write.h"

using namespace platform;

OutputBuffer* OutputRoute::gathering_ = nullptr;
bool OutputRoute::gatheringAsked_ = false;

// Back to the start: the layer not asked for its gathering yet.
const RunStateReset OutputRoute::reset_{OutputRoute::forget};

namespace {

void writeToStream(const char* bytes, int length) {
    Platform& os = current();
    const HANDLE output = outputHandle();
    // A short write goes on from the first byte not taken: at 3 bytes a call, 17 bytes need six
    // calls.
    writeWhole(
        [&os, output](const char* first, std::size_t count, std::size_t* taken) {
            DWORD written = 0;
            const BOOL ok = os.WriteFile(output, first, static_cast<DWORD>(count), &written);
            *taken = written;
            return ok != 0;
        },
        bytes, static_cast<std::size_t>(length));
}

}  // namespace

void OutputRoute::writeDeciding(const char* bytes, int length, bool updateWithoutText) {
    if (length <= 0 && !updateWithoutText) return;
    if (ensureGeometry().usable()) {
        writeToScreen(bytes, length, updateWithoutText ? UpdateWithoutText : 0);
        // The write may have moved the window.
        loadGeometry();
        return;
    }
    if (length <= 0) return;
    // Null is a valid answer, so the flag, not the pointer, keeps the layer from being asked
    // again.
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
    // Left set, this pointer would keep writeOutput from looking at the geometry in the next run.
    gathering_ = nullptr;
    gatheringAsked_ = false;
}
