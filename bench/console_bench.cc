// The console route: the screen writer placing a recipe card, the key
// translation, and the terminal's key decoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/recipe_book.h"
#include "console/keyboard.h"
#include "platform/platform-simulated.h"
#include "platform/posix/codec/key_decoder.h"
#include "support/program_state.h"

namespace {

Recipe fullRecipe() {
    Recipe recipe;
    recipe.name = "Thirty-spice stew";
    recipe.ingredientCount = MaxIngredients;
    for (int j = 1; j <= MaxIngredients; ++j) {
        recipe.ingredients.push_back(Ingredient{"spice number " + std::to_string(j), j * 5, "g"});
    }
    recipe.instructions = "Mix everything and let it simmer for an hour.";
    return recipe;
}

// A 30-ingredient card printed on an 80 x 25 console, again and again: the
// view scrolls on every line once it is full.
void printCard(benchmark::State& state) {
    platform::SimulatedConsole console;
    platform::install(console);
    resetProgramState();
    console.outputIsConsole = true;
    const Recipe recipe = fullRecipe();
    // What one card costs, counted on a card of its own printed once the
    // view is full: rows shown, and console calls of each kind. The timed
    // cards run with the log off.
    printRecipeCard(recipe);
    console.calls.clear();
    printRecipeCard(recipe);
    const std::vector<std::string> calls = console.calls;
    console.recordCalls = false;
    std::int64_t cells = 0;
    for ([[maybe_unused]] auto _ : state) {
        console.cellRegions.clear();
        printRecipeCard(recipe);
        for (const platform::SMALL_RECT& r : console.cellRegions) cells += r.Right - r.Left + 1;
    }
    state.SetItemsProcessed(cells);
    state.counters["rows"] = 8 + MaxIngredients;
    state.counters["calls"] = static_cast<double>(calls.size());
    for (const char* kind : {"WriteConsoleOutputA", "ScrollConsoleScreenBufferA",
                             "SetConsoleCursorPosition", "GetConsoleScreenBufferInfo"}) {
        state.counters[kind] = static_cast<double>(std::count(calls.begin(), calls.end(), kind));
    }
}

void translateKeys(benchmark::State& state) {
    platform::SimulatedConsole console;
    console.recordCalls = false;
    platform::install(console);
    resetProgramState();
    // A letter, a grey cursor key, a function key with Shift, and Ctrl+Right.
    const ConsoleKeyEvent events[] = {
        {1, 1, 'A', 0x1E, {'a'}, 0},
        {1, 1, 0x24, 0x47, {0}, 0x0100},
        {1, 1, 0x70, 0x3B, {0}, 0x0010},
        {1, 1, 0x27, 0x4D, {0}, 0x0108},
    };
    std::int64_t keys = 0;
    for ([[maybe_unused]] auto _ : state) {
        for (const ConsoleKeyEvent& event : events) {
            benchmark::DoNotOptimize(translateKeyEvent(event));
        }
        keys += 4;
    }
    state.SetItemsProcessed(keys);
}

// Typing as a terminal sends it: letters, UTF-8, cursor keys with and
// without modifiers, function keys and an Alt chord, decoded into records.
void decodeTerminalKeys(benchmark::State& state) {
    const std::string typed =
        "Pancakes with maple syrup\r\xc3\xa9\x1b[D\x1b[1;5C\x1b[3~\x1bOP\x1b[15;2~\x1b"
        "a\x7f\t";
    platform::KeyDecoder decoder(true);
    std::int64_t bytes = 0;
    for ([[maybe_unused]] auto _ : state) {
        decoder.feed(typed, platform::KeyDecoder::Time{0});
        benchmark::DoNotOptimize(decoder.records().size());
        decoder.records().clear();
        bytes += static_cast<std::int64_t>(typed.size());
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(printCard);
BENCHMARK(decodeTerminalKeys);
BENCHMARK(translateKeys);
