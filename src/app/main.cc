#include <new>

#include "app/program.h"
#include "platform/platform.h"

// The command line and the environment are not consulted.
int main() {
    platform::install(platform::native());
    try {
        runProgram();
    } catch (const std::bad_alloc&) {
        // Caught here, once the stack has unwound: every layer's state is
        // whole again, and what it holds can still be written out.
        platform::current().endOutOfMemory();
    }
}
