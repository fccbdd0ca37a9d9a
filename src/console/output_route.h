// The output route: every byte the program shows goes out through writeText,
// to the screen writer while standard output is a console, else unchanged to
// the standard output stream.
#pragma once

#include "platform/output_buffer.h"

namespace output_route {

/// Where the platform layer gathers standard output once the route is known
/// to be the stream one and the layer gathers it; null otherwise. The route
/// is decided at the first write and again after every console write (which
/// reloads the geometry), never per piece.
extern platform::OutputBuffer* gathered;

/// writeText for everything but a gathered stream.
void writeRouted(const char* bytes, int length, bool updateWithoutText);

}  // namespace output_route

/// Writes bytes by the output route: to the screen writer while the console
/// geometry is usable, else unchanged to the standard output stream, going
/// on after a short write and dropping the rest after a failed one. An empty
/// text does nothing unless updateWithoutText asks the screen writer to
/// settle the cursor. On a gathered stream a piece is one copy.
inline void writeText(const char* bytes, int length, bool updateWithoutText) {
    if (output_route::gathered != nullptr && length > 0) {
        output_route::gathered->write(bytes, static_cast<std::size_t>(length));
        return;
    }
    output_route::writeRouted(bytes, length, updateWithoutText);
}

/// The geometry was loaded anew or forgotten: the route is decided again at
/// the next write.
void forgetOutputRoute();
