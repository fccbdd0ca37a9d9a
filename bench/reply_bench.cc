// Reading replies: items cut from the input stream and converted to integers.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "dialogue/number.h"
#include "dialogue/reply.h"
#include "platform/platform-simulated.h"
#include "support/program_state.h"

namespace {

// Runs integer replies over the stream route until the input is used up.
void readIntegers(benchmark::State& state, const std::string& reply) {
    platform::SimulatedConsole console;
    console.recordCalls = false;
    platform::install(console);
    std::string input;
    // The inner loop reads exactly as many replies as are joined here, so the two counts must
    // change together.
    for (int i = 0; i < 1000; ++i) input += reply;
    std::int64_t items = 0;
    for ([[maybe_unused]] auto _ : state) {
        // The reset, the copy of the input and the return to position 0 are all inside the timed
        // loop: each pass starts again at the first reply, and their cost is spread over 1,000
        // items.
        resetProgramState();
        console.standardInput = input;
        console.inputPosition = 0;
        for (int i = 0; i < 1000; ++i) {
            beginReply();
            std::int32_t value = 0;
            readIntegerReply(value);
            benchmark::DoNotOptimize(value);
        }
        items += 1000;
    }
    state.SetItemsProcessed(items);
}

// A pass holds 100 replies rather than 1,000, since the longest reply takes 4,097 bytes and so
// already makes a pass of 409,700 bytes.
void readTexts(benchmark::State& state, const std::string& reply) {
    platform::SimulatedConsole console;
    console.recordCalls = false;
    platform::install(console);
    std::string input;
    for (int i = 0; i < 100; ++i) input += reply;
    std::int64_t items = 0;
    for ([[maybe_unused]] auto _ : state) {
        resetProgramState();
        console.standardInput = input;
        console.inputPosition = 0;
        // Read into room of its own, as the dialogue reads a text into the
        // recipe it packs.
        std::array<char, TextItemLimit> text;
        for (int i = 0; i < 100; ++i) {
            beginReply();
            benchmark::DoNotOptimize(readTextReply(text));
        }
        items += 100;
    }
    state.SetItemsProcessed(items);
}

}  // namespace

BENCHMARK_CAPTURE(readIntegers, short_decimal, std::string("250\n"));
// The text stands for -123.45, so the conversion meets a sign, a fraction and a negative exponent
// before it can give an integer.
BENCHMARK_CAPTURE(readIntegers, fraction, std::string("-1234.5e-1\n"));
BENCHMARK_CAPTURE(readIntegers, radix, std::string("&HFFFFFFFF\n"));
BENCHMARK_CAPTURE(readIntegers, longest, std::string("\"1234567890123456789012\"\n"));
// Sixty nines, far more digits than a 32-bit integer can hold.
BENCHMARK_CAPTURE(readIntegers, over_long, std::string(60, '9') + "\n");
BENCHMARK_CAPTURE(readTexts, name, std::string("Pancakes with maple syrup\r\n"));
BENCHMARK_CAPTURE(readTexts, longest, std::string(4096, 'x') + "\n");
// Inside the quotes the 4,000 commas belong to the text; without them the first comma would end
// the item.
BENCHMARK_CAPTURE(readTexts, quoted_with_commas, "\"" + std::string(4000, ',') + "\"\n");
