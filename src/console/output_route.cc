#include "console/output_route.h"

#include "console/screen_writer.h"
#include "console/view.h"
#include "platform/platform.h"
#include "platform/run_state.h"

using namespace platform;

namespace output_route {

OutputBuffer* gathered = nullptr;

namespace {

enum class Route { Undecided, Console, Stream };

Route route = Route::Undecided;

// The route by the geometry as last loaded; the stream route hands its
// pieces to the layer's gathering straight away where the layer has one.
void decideRoute() {
    const bool console = ensureGeometry().usable();
    route = console ? Route::Console : Route::Stream;
    gathered = console ? nullptr : current().gatheredOutput();
}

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

void writeRouted(const char* bytes, int length, bool updateWithoutText) {
    if (length <= 0 && !updateWithoutText) return;
    if (route == Route::Undecided) decideRoute();
    if (route == Route::Console) {
        writeToScreen(bytes, length, updateWithoutText ? UpdateWithoutText : 0);
    } else if (length <= 0) {
        return;
    } else if (gathered != nullptr) {
        gathered->write(bytes, static_cast<std::size_t>(length));
    } else {
        writeToStream(bytes, length);
    }
}

}  // namespace output_route

void forgetOutputRoute() {
    output_route::route = output_route::Route::Undecided;
    output_route::gathered = nullptr;
}

namespace {

// Back to the start: the route not decided yet.
const RunStateReset routeReset{forgetOutputRoute};

}  // namespace
