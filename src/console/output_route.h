// The output route: every byte the program shows goes out through
// writeOutput, to the screen writer while standard output is a usable
// console, else unchanged to the standard output stream, gathered where the
// platform layer gathers it.
#pragma once

#include <cstddef>

#include "platform/output_buffer.h"
#include "platform/run_state.h"

/// The one owner of where standard output goes. The console route is taken
/// while the console geometry, as last loaded, is usable, the stream route
/// otherwise; the geometry knows nothing of the route. A layer gathers only
/// a stream that is no console, and keeps its gathering for the run: the
/// gathered route, once found, is kept for good, and on it a piece is one
/// copy.
class OutputRoute {
public:
    /// The layer's gathering of standard output once the stream route has
    /// found it; null before and on every other route.
    static platform::OutputBuffer* gathering() { return gathering_; }

    /// writeOutput where the gathered route is not found (yet): the route by
    /// the geometry, the layer asked for its gathering the first time the
    /// stream route is taken.
    static void writeDeciding(const char* bytes, int length, bool updateWithoutText);

private:
    static void forget();

    static platform::OutputBuffer* gathering_;
    static bool gatheringAsked_;
    static const RunStateReset reset_;
};

/// Writes bytes to standard output by the route: to the screen writer while
/// the console geometry is usable, else unchanged to the standard output
/// stream, going on after a short write and dropping the rest after a failed
/// one. An empty text does nothing unless updateWithoutText asks the screen
/// writer to settle the cursor.
inline void writeOutput(const char* bytes, int length, bool updateWithoutText) {
    platform::OutputBuffer* const gathering = OutputRoute::gathering();
    if (gathering != nullptr && length > 0) {
        gathering->write(bytes, static_cast<std::size_t>(length));
        return;
    }
    OutputRoute::writeDeciding(bytes, length, updateWithoutText);
}
