// The stream route of output: recipe cards printed to a piped standard
// output, through the native platform layer's gathering, while a reader
// drains the pipe 64 KiB at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "app/recipe_book.h"
#include "platform/platform-simulated.h"
#include "platform/posix/platform-posix.h"
#include "support/program_state.h"

namespace {

Recipe tenIngredientRecipe() {
    Recipe recipe;
    recipe.name = "Recipe 12345";
    recipe.ingredientCount = 10;
    for (int j = 1; j <= 10; ++j) {
        recipe.ingredients.push_back(Ingredient{"spice " + std::to_string(j), j * 25, "g"});
    }
    recipe.instructions = "Mix and bake.";
    return recipe;
}

// The bytes of one card, as a simulated console's output stream takes them.
std::size_t cardSize(const Recipe& recipe) {
    platform::SimulatedConsole console;
    console.recordCalls = false;
    platform::install(console);
    resetProgramState();
    printRecipeCard(recipe);
    resetProgramState();
    return console.standardOutput.size();
}

void printCardToPipe(benchmark::State& state) {
    const std::size_t size = cardSize(tenIngredientRecipe());
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::thread drain([fd = pipeFds[0]] {
        static char block[1 << 16];
        while (read(fd, block, sizeof block) > 0) {
        }
    });
    {
        auto posix = platform::createPosixPlatform(input, pipeFds[1]);
        platform::install(*posix);
        resetProgramState();
        const Recipe recipe = tenIngredientRecipe();
        const auto cardBytes = static_cast<std::int64_t>(size);
        std::int64_t cards = 0;
        for ([[maybe_unused]] auto _ : state) {
            printRecipeCard(recipe);
            ++cards;
        }
        posix->Sleep(0);  // hands on what was gathered
        state.SetItemsProcessed(cards);
        state.SetBytesProcessed(cards * cardBytes);
        resetProgramState();
    }
    close(pipeFds[1]);
    drain.join();
    close(pipeFds[0]);
    close(input);
}

}  // namespace

BENCHMARK(printCardToPipe);
