#include "platform/posix/standard_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Standard input a pipe left non-blocking, empty when the program reads and
// written only later, then closed: the read waits as over a blocking pipe
// and gives every byte, then the end of the input.
TEST(StandardInputTest, ANonBlockingEmptyPipeWrittenLateIsWaitedFor) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    StandardInput input(ends[0], nullptr);
    std::thread writer([&ends] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(::write(ends[1], "1\r\nSoup\r\n", 9), 9);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(ends[1]);
    });
    unsigned char bytes[16] = {};
    const std::size_t got = input.read(bytes, sizeof bytes);
    writer.join();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), got), "1\r\nSoup\r\n");
    const InputSpan rest = input.span();
    EXPECT_EQ(rest.first, rest.end) << "the end of the input";
    close(ends[0]);
}

}  // namespace
}  // namespace platform
