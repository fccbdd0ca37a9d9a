#include "platform/run_state.h"

namespace {

// Constant-initialised, so it is empty before the first module registers,
// whatever order the program's files are initialised in.
constinit const RunStateReset* registered = nullptr;

}  // namespace

RunStateReset::RunStateReset(void (*reset)()) noexcept : reset_(reset), next_(registered) {
    registered = this;
}

void resetRunState() {
    for (const RunStateReset* each = registered; each != nullptr; each = each->next_) {
        each->reset_();
    }
}
