// The platform layer of the native POSIX build, over any pair of
// descriptors.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace platform {

/// The POSIX platform with `inputFd` as standard input and `outputFd` as
/// standard output (neither owned): native() over 0 and 1, a test over a
/// pseudo-terminal or a pipe.
///
/// A side is a console when it is a terminal (standard output: one whose
/// TERM is set and not "dumb"), each side on its own. The console input
/// delivers the terminal's keys as key event records; the console screen is
/// a buffer (whose window is all of it) as wide as the terminal and at least
/// as tall, drawn on it, the cursor where the layer put it, starting where
/// the terminal reported it. What the console's operations draw goes out in
/// one write before the program may wait. Ctrl+C, a
/// closed terminal and SIGTERM are console control events, and the
/// terminals are put back as they were however the process ends.
std::unique_ptr<Platform> createPosixPlatform(int inputFd, int outputFd);

}  // namespace platform
