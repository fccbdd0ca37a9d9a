#include "console/output_route.h"

#include <algorithm>
#include <string>

#include "console/view.h"
#include "support/program_fixture.h"

namespace {

using OutputRoute = ProgramTest;

void write(const std::string& bytes) {
    writeOutput(bytes.data(), static_cast<int>(bytes.size()), false);
}

long streamWrites(const platform::SimulatedConsole& console) {
    return std::count(console.calls.begin(), console.calls.end(), "WriteFile");
}

TEST_F(OutputRoute, StreamRouteWritesBytesUnchanged) {
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    const std::string bytes("a\tb\a\b\r\n\n\0\xff", 10);
    write(bytes);
    EXPECT_EQ(console.standardOutput, bytes);
}

TEST_F(OutputRoute, ShortWritesGoOnWhereTheyStopped) {
    console.writeLimit = 3;
    write("How many recipes?");
    EXPECT_EQ(console.standardOutput, "How many recipes?");
    // 17 bytes at 3 a call make five full writes and one of 2.
    EXPECT_EQ(streamWrites(console), 6);
}

TEST_F(OutputRoute, AFailedWriteIsDroppedAndTheNextStartsAfresh) {
    console.writesFail = true;
    write("lost");
    console.writesFail = false;
    write("kept");
    EXPECT_EQ(console.standardOutput, "kept");
}

// A write that reports success but takes nothing would be asked again for
// ever; it ends the write like a failure.
TEST_F(OutputRoute, AWriteThatTakesNothingIsDroppedAndTheNextStartsAfresh) {
    console.emptyWrites = 1;
    write("lost");
    write("kept");
    EXPECT_EQ(console.standardOutput, "kept");
    // One call each for "lost" and "kept": the empty one is not repeated.
    EXPECT_EQ(streamWrites(console), 2);
}

TEST_F(OutputRoute, EmptyUpdateWriteShowsNothingOnTheStreamRoute) {
    writeOutput(nullptr, 0, true);
    EXPECT_EQ(console.standardOutput, "");
    EXPECT_EQ(streamWrites(console), 0);
}

TEST_F(OutputRoute, FollowsTheGeometryLoadedAnew) {
    write("a");
    console.outputIsConsole = true;
    // The console has changed but its geometry has not been reloaded, so this still goes to the
    // stream.
    write("b");
    EXPECT_EQ(console.standardOutput, "ab") << "the route follows the geometry as last loaded";
    loadGeometry();
    write("c");
    EXPECT_EQ(console.standardOutput, "ab");
    EXPECT_EQ(console.rowText(0), "c");
}

// A write that scrolls the window down along with the view leaves the
// geometry the window's own: the next write and the line editor go on from
// where the window now stands.
TEST_F(OutputRoute, AWriteThatMovesTheWindowLeavesItsGeometryLoaded) {
    resetProgramState();
    console = platform::SimulatedConsole(80, 50);
    console.outputIsConsole = true;
    console.window.Bottom = 24;
    loadGeometry();
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "line\r\n";
    write(lines);
    ASSERT_GT(console.window.Top, 0) << "the window never moved";
    EXPECT_EQ(windowRect().top, console.window.Top);
}

}  // namespace
