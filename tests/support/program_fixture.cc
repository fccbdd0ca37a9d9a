/*
 * Starts a test afresh by resetting view, console device and reply state.
 */
#include "support/program_fixture.h"

#include "console/view.h"
#include "dialogue/console_device.h"
#include "dialogue/reply.h"

void resetProgramState() {
    resetViewState();
    resetConsoleDeviceState();
    resetReplyState();
}
