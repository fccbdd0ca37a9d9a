// The state the program keeps for its whole run (the handles, the view, the
// key queue, the dialogue's device and reply) is set up at first use and never
// torn down. Each module that keeps such state says here, beside the state,
// how it is put back to its start: the tests begin every case from a fresh
// run with one call, and a new module's state is covered as soon as it
// registers, with no list to keep elsewhere.
#pragma once

/// One module's way of putting its run state back as it is at start-up. A
/// module defines one at namespace scope in the file that holds the state;
/// it registers itself as it is constructed and stays registered for good.
class RunStateReset {
public:
    explicit RunStateReset(void (*reset)()) noexcept;
    RunStateReset(const RunStateReset&) = delete;
    RunStateReset& operator=(const RunStateReset&) = delete;
    ~RunStateReset() = default;

private:
    friend void resetRunState();
    void (*reset_)();
    const RunStateReset* next_;
};

/// Puts the run state of every module in the program back as it is at
/// start-up. Only between runs: no console call may be under way.
void resetRunState();
