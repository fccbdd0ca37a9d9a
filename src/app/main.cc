#include "app/program.h"
#include "platform/platform.h"

// The command line and the environment are not consulted.
int main() {
    platform::install(platform::native());
    runProgram();
}
