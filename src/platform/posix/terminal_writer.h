// The one writer of the terminals: every byte the layer sends a terminal,
// text and the sequences of the one list (codec/terminal_sequences.h), goes
// out through it, the restore's in a signal handler too. It also keeps the
// way out of the process: from its start on, no write waits past its time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/codec/terminal_sequences.h"
#include "platform/posix/descriptor.h"

namespace platform {

/// What the layer has sent to terminals and asked of them since the process
/// started: the writes, their bytes, and the reads of a terminal's size.
struct TerminalTraffic {
    std::size_t writes = 0;
    std::size_t bytes = 0;
    std::size_t sizeReads = 0;
};

class TerminalWriter {
public:
    /// How long the way out of the process waits, all told, for a terminal
    /// to take what it is owed, so that every way out ends the process
    /// within a second whatever the terminal does.
    static constexpr std::chrono::milliseconds WayOutTime{750};

    /// The terminals the layer has made its own: the console's screen and
    /// the terminal it reads its keys from.
    enum class Side : unsigned char { Screen, Input };

    /// The process's one writer.
    static TerminalWriter& current() { return current_; }

    /// The terminal on `fd` is the side's from now on: opened anew for the
    /// way out, a description of its own that never blocks, so that the
    /// flag changes nothing for the shell and the other processes that
    /// share the terminal's. Not in a signal handler.
    void track(Side side, int fd);
    /// The side's terminal is no longer the layer's.
    void forget(Side side);

    /// Writes the bytes to `fd`: whole, waiting for room as long as it
    /// takes, until the way out has begun, and on the way out to any
    /// descriptor that is no terminal. On the way out a terminal is written
    /// without ever waiting past its time, through the way out's own
    /// description of a side's terminal (whichever descriptor shows it:
    /// standard error too), so that a terminal that reads nothing (a
    /// suspended ssh client, a frozen window) cannot hold the process; it
    /// loses what it has not taken in time, and a terminal that no side has
    /// gets nothing. Safe in a signal handler.
    descriptor::Written write(int fd, std::string_view bytes) noexcept;

    /// Writes the bytes to the terminal on `fd` whole, however long it
    /// takes, the way out or not: the text shown on a terminal that takes no
    /// sequences, and the bell on the input's.
    descriptor::Written writeWhole(int fd, std::string_view bytes) noexcept;

    /// The process is on its way out (a signal or a crash ends it, or it
    /// exits): from the first call on, the whole way out has WayOutTime for
    /// the terminals to take what they are owed. Safe in a signal handler.
    void beginWayOut() noexcept;

    /// How long the way out has left, in milliseconds: 0 once its time is
    /// up, and -1 (no limit) before it has begun.
    int wayOutTimeLeft() const noexcept;

    /// A terminal's size was read (counted with the traffic).
    void sizeRead() noexcept { ++sizeReads_; }
    TerminalTraffic traffic() const { return TerminalTraffic{writes_, bytes_, sizeReads_}; }

private:
    constexpr TerminalWriter() = default;
    int wayOutOf(int fd) const noexcept;
    descriptor::Written counted(const descriptor::Written& written) noexcept;
    descriptor::Written writeOnTheWayOut(int own, std::string_view bytes) const noexcept;

    static TerminalWriter current_;

    // Each side's terminal, and its description for the way out: -1 where
    // there is none. A slot's terminal is set after its description and
    // withdrawn before it, so that a handler never pairs the two wrongly.
    std::atomic<int> screen_{-1};
    std::atomic<int> screenWayOut_{-1};
    std::atomic<int> input_{-1};
    std::atomic<int> inputWayOut_{-1};
    // When the way out's time is up, in milliseconds of the monotonic clock
    // counted modulo 2^32 (a 32-bit count is lock-free everywhere, and no
    // way out lasts for weeks); 0 before the way out has begun.
    std::atomic<std::uint32_t> wayOutEnd_{0};
    // Counted where the process writes and asks; read by benchmarks and
    // tests.
    std::atomic<std::size_t> writes_{0};
    std::atomic<std::size_t> bytes_{0};
    std::atomic<std::size_t> sizeReads_{0};
};

}  // namespace platform
