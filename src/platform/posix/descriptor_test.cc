#include "platform/posix/descriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

namespace platform::descriptor {
namespace {

// A pipe whose ends are the descriptors given (-1: any); closed at the end.
class Pipe {
public:
    Pipe(int reading, int writing) {
        int ends[2] = {-1, -1};
        EXPECT_EQ(pipe(ends), 0);
        reading_ = moved(ends[0], reading);
        writing_ = moved(ends[1], writing);
    }
    ~Pipe() {
        close(reading_);
        close(writing_);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int reading() const { return reading_; }
    int writing() const { return writing_; }

private:
    static int moved(int fd, int to) {
        if (to < 0) return fd;
        EXPECT_EQ(dup2(fd, to), to);
        close(fd);
        return to;
    }
    int reading_;
    int writing_;
};

// A descriptor beyond what a select() set holds is waited on as one within
// it, without a write past the set.
TEST(Descriptor, WaitsOnDescriptorsWithinAndBeyondASelectSet) {
    rlimit open{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &open), 0);
    const rlimit before = open;
    const auto high = static_cast<rlim_t>(FD_SETSIZE) + 8;
    if (open.rlim_cur < high && open.rlim_max >= high) {
        open.rlim_cur = high;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &open), 0);
    }
    if (open.rlim_cur < high) GTEST_SKIP() << "no descriptor beyond " << FD_SETSIZE << " allowed";
    for (const int first : {-1, FD_SETSIZE, FD_SETSIZE + 6}) {
        SCOPED_TRACE(first);
        const Pipe ends(first, first < 0 ? -1 : first + 1);
        EXPECT_EQ(waitFor(ends.reading(), Readiness::Readable, 0), 0);
        EXPECT_EQ(waitFor(ends.writing(), Readiness::Writable, 0), 1);
        EXPECT_EQ(writeAll(ends.writing(), "x").bytes, 1u);
        EXPECT_EQ(waitFor(ends.reading(), Readiness::Readable, 1000), 1);
    }
    setrlimit(RLIMIT_NOFILE, &before);
}

// A wait with a limit lasts that long, seconds and milliseconds alike, and no
// longer; one without a limit lasts until the descriptor is ready. The pipe is
// written after a time well beyond the limit, so that a wait that is too long
// still ends.
TEST(Descriptor, AWaitLastsItsTimeInMilliseconds) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    for (const int first : {-1, FD_SETSIZE}) {
        SCOPED_TRACE(first);
        rlimit open{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &open), 0);
        if (first >= 0 && open.rlim_cur <= static_cast<rlim_t>(first) + 1) continue;
        const Pipe ends(first, first < 0 ? -1 : first + 1);
        const Clock::time_point start = Clock::now();
        std::thread writer([&ends] {
            std::this_thread::sleep_for(milliseconds(2400));
            EXPECT_EQ(writeAll(ends.writing(), "x").bytes, 1u);
        });
        EXPECT_EQ(waitFor(ends.reading(), Readiness::Readable, 1250), 0);
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, milliseconds(1250));
        EXPECT_LT(waited, milliseconds(2400)) << "the wait outlasted its limit";
        EXPECT_EQ(waitFor(ends.reading(), Readiness::Readable, -1), 1);
        EXPECT_GE(Clock::now() - start, milliseconds(2400));
        writer.join();
    }
}

// Fills the pipe left non-blocking until it takes no more; the bytes
// written.
std::size_t fill(int writing) {
    fcntl(writing, F_SETFL, fcntl(writing, F_GETFL) | O_NONBLOCK);
    const std::string block(4096, 'f');
    std::size_t filled = 0;
    for (;;) {
        const ssize_t count = ::write(writing, block.data(), block.size());
        if (count <= 0) break;
        filled += static_cast<std::size_t>(count);
    }
    EXPECT_TRUE(wouldWait(errno));
    return filled;
}

// Reads what comes until `count` bytes have, each wait for the next bytes
// bounded by a second.
std::string readSome(int reading, std::size_t count) {
    std::string bytes;
    char buffer[4096];
    pollfd ready{reading, POLLIN, 0};
    while (bytes.size() < count && poll(&ready, 1, 1000) == 1) {
        const ssize_t got = ::read(reading, buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

// A pipe left non-blocking and full when the write starts, and drained only
// later: the write waits for room and every byte gets through, in order, as
// through a blocking pipe.
TEST(Descriptor, AWholeWriteWaitsForAFullNonBlockingPipeDrainedLate) {
    const Pipe ends(-1, -1);
    const std::size_t filled = fill(ends.writing());
    std::string text;
    for (int i = 0; text.size() < 3 * filled; ++i) text += std::to_string(i) + ' ';
    std::string drained;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        drained = readSome(ends.reading(), filled + text.size());
    });
    const Written written = writeAll(ends.writing(), text);
    reader.join();
    EXPECT_EQ(written.bytes, text.size());
    EXPECT_EQ(written.error, 0);
    ASSERT_EQ(drained.size(), filled + text.size()) << "the write lost bytes";
    EXPECT_EQ(drained.substr(filled), text);
}

}  // namespace
}  // namespace platform::descriptor
