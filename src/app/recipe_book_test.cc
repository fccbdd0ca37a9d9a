#include "app/recipe_book.h"

#include <limits>
#include <string>
#include <vector>

#include "app/program.h"
#include "support/key_script.h"
#include "support/program_fixture.h"

namespace {

const std::string Rule(64, '-');

// The dialogue's own lines, as the piped output shows them.
std::string line(const std::string& text) {
    return text + "\r\n";
}

const std::string AskCount = line("How many recipes do you wish to input?");
const std::string AskName = line("Recipe name?");
const std::string AskIngredients = line("How many ingredients in the ingredients list?");
const std::string AskIngredient = line("What is the ingredient?");
const std::string AskAmount =
    line("How much of the ingredient?  Do not include the units indicator.");
const std::string AskUnits = line("What measurement units is this ingredient measured in?");
const std::string AskInstructions =
    line("Now enter preparation instructions.  Do not press Enter until you're done.");
const std::string AskId = line("Which recipe ID number would you like to see?  Press 0 to exit.");
const std::string Cap = line("Sorry, no more than 30 ingredients are allowed.");

std::string card(const std::string& name, const std::string& ingredientLines,
                 const std::string& instructions) {
    return line(Rule) + line("") + line(name) + line("") + ingredientLines + line("") +
           line(instructions) + line("") + line(Rule);
}

using RecipeBookDialogue = ProgramTest;

TEST_F(RecipeBookDialogue, ExampleRunOverStreamsIsByteExact) {
    console.standardInput = "1\nPancakes\n1\nflour\n2\ncups\nMix and fry.\n1\n0\n";
    runRecipeBook();
    EXPECT_EQ(console.standardOutput,
              AskCount + line("Recipe #1") + AskName + AskIngredients + line("Ingredient #1") +
                  AskIngredient + AskAmount + AskUnits + AskInstructions + AskId +
                  card("Pancakes", line("2 cups flour"), "Mix and fry.") + AskId);
}

TEST_F(RecipeBookDialogue, ConsoleInputShowsTheMarkerTheEchoAndEndsTheReplyLine) {
    // Standard input a console, standard output redirected: the marker, the
    // echo of the typed reply and the line end after it reach the output
    // stream.
    console.inputIsConsole = true;
    Typist typist(console);
    typist.type("0\r0\r");
    runRecipeBook();
    EXPECT_EQ(console.standardOutput, AskCount + "? " + line("0") + AskId + "? " + line("0"));
}

TEST_F(RecipeBookDialogue, NoRecipesGoStraightToTheViewer) {
    // Every number but 0 finds no recipe, shows nothing and is asked again.
    const std::string expected = AskCount + AskId + AskId + AskId + AskId;
    for (const char* count : {"0", "-5", "-2147483648", "abc", ""}) {
        SCOPED_TRACE(count);
        resetProgramState();
        console.standardOutput.clear();
        console.inputPosition = 0;
        console.standardInput = std::string(count) + "\n7\n1\n-1\n0\n";
        runRecipeBook();
        EXPECT_EQ(console.standardOutput, expected);
    }
}

TEST_F(RecipeBookDialogue, MoreThanThirtyIngredientsAreCappedWithOneMessage) {
    std::string input = "1\nSoup\n31\n";
    std::string expected = AskCount + line("Recipe #1") + AskName + AskIngredients + Cap;
    std::string ingredientLines;
    // Thirty rounds of a test: the sums spell out the dialogue as it runs.
    // NOLINTBEGIN(performance-inefficient-string-concatenation)
    for (int j = 1; j <= 30; ++j) {
        const std::string n = std::to_string(j);
        input += "i" + n + "\n" + n + "\ng\n";
        expected += line("Ingredient #" + n) + AskIngredient + AskAmount + AskUnits;
        ingredientLines += line(n + " g i" + n);
    }
    // NOLINTEND(performance-inefficient-string-concatenation)
    input += "Stir.\n1\n0\n";
    expected += AskInstructions + AskId + card("Soup", ingredientLines, "Stir.") + AskId;
    console.standardInput = input;
    runRecipeBook();
    EXPECT_EQ(console.standardOutput, expected);
}

TEST_F(RecipeBookDialogue, ThirtyIngredientsAndFewerAreTakenAsTyped) {
    for (const char* count : {"30", "0", "-3"}) {
        SCOPED_TRACE(count);
        resetProgramState();
        console.inputPosition = 0;
        console.standardOutput.clear();
        std::string input = "1\nr\n" + std::string(count) + "\n";
        const int passes = std::stoi(count) > 0 ? std::stoi(count) : 0;
        for (int j = 0; j < passes; ++j) input += "x\n1\ny\n";
        console.standardInput = input + "z\n0\n";
        runRecipeBook();
        EXPECT_EQ(console.standardOutput.find(Cap), std::string::npos);
        EXPECT_EQ(console.standardOutput.find(line("Ingredient #" + std::to_string(passes + 1))),
                  std::string::npos);
        EXPECT_NE(console.standardOutput.find(AskInstructions), std::string::npos);
    }
}

TEST_F(RecipeBookDialogue, CardsShowStoredTextsAsTheyAre) {
    // Two recipes: a negative amount, empty units and name, an empty recipe
    // name and instructions; cards asked in any order and twice.
    console.standardInput =
        "2\n"
        "\"Smith, John\"\n2\nflour\n-2\ncups\n\n0\n\n\n"
        "\n0\n\n"
        "2\n1\n1\n3\n0\n";
    runRecipeBook();
    const std::string first = card("Smith, John", line("-2 cups flour") + line("0  "), "");
    const std::string second = card("", "", "");
    EXPECT_EQ(console.standardOutput,
              AskCount + line("Recipe #1") + AskName + AskIngredients + line("Ingredient #1") +
                  AskIngredient + AskAmount + AskUnits + line("Ingredient #2") + AskIngredient +
                  AskAmount + AskUnits + AskInstructions + line("Recipe #2") + AskName +
                  AskIngredients + AskInstructions + AskId + second + AskId + first + AskId +
                  first + AskId + AskId);
}

TEST_F(RecipeBookDialogue, EndOfInputGivesEmptyRepliesAndEndsInTheViewer) {
    console.standardInput = "2\nTea\n";
    runRecipeBook();
    EXPECT_EQ(console.standardOutput, AskCount + line("Recipe #1") + AskName + AskIngredients +
                                          AskInstructions + line("Recipe #2") + AskName +
                                          AskIngredients + AskInstructions + AskId);
}

// The gathered stream route prints exactly what the write-per-piece route
// prints, for dialogues that reach every kind of line: cards with and without
// ingredients, the cap, numbers that give a byte back, quoted texts, the end
// of input, and a number without a recipe.
TEST(RecipeBookStreams, TheGatheredRoutePrintsWhatTheWriteRoutePrints) {
    const std::vector<std::string> sessions = {
        "1\nSoup\n2\nWater\n3\ncups\nSalt\n1\npinch\nBoil.\n1\n7\n0\n",
        "2\n\"Smith, John\",0,Stir.\nTea\n31\n" + std::string(std::size_t{31} * 6, ',') +
            "\n2\n1\n2\n0\n",
        "1\nA\n1\nb\n5 789\nc\n1\n-3\n&HFF\n1.5e3\n0\n",
        "3\nOnly one\n",
    };
    for (const std::string& input : sessions) {
        std::string outputs[2];
        for (const bool gathers : {false, true}) {
            platform::SimulatedConsole console;
            console.standardInput = input;
            console.gathers = gathers;
            console.recordCalls = false;
            platform::install(console);
            resetProgramState();
            runRecipeBook();
            console.flushGathered();
            outputs[gathers ? 1 : 0] = console.standardOutput;
        }
        EXPECT_EQ(outputs[1], outputs[0]) << shown(input);
        EXPECT_NE(outputs[0].find(AskId), std::string::npos) << shown(input);
    }
}

TEST(RecipeTable, HoldsEveryBoundWithoutRoomForUnenteredRecipes) {
    RecipeTable table;
    ASSERT_TRUE(table.recreate(std::numeric_limits<std::int32_t>::max()));
    EXPECT_TRUE(table.holds(std::numeric_limits<std::int32_t>::max()));
    EXPECT_FALSE(table.holds(0));
    EXPECT_TRUE(table.entry(123456789).isNew());

    Recipe pie;
    pie.name = "Pie";
    table.store(7, pie);
    EXPECT_EQ(table.entry(7).name, "Pie");
    EXPECT_TRUE(table.entry(8).isNew());
    Recipe cake;
    cake.name = "Cake";
    table.store(3, cake);
    table.store(7, Recipe{});
    EXPECT_EQ(table.entry(3).name, "Cake");
    EXPECT_TRUE(table.entry(7).isNew());

    // Re-creation discards everything; a negative bound leaves no entries.
    EXPECT_FALSE(table.recreate(-1));
    EXPECT_FALSE(table.holds(1));
    EXPECT_TRUE(table.recreate(10));
    EXPECT_TRUE(table.entry(7).isNew());
}

// A recipe for each number: every byte value, the longest texts, extreme
// numbers, and every tenth one big enough to fill a good part of a storage
// block.
Recipe recipeNumbered(std::int32_t id) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    const std::int32_t amounts[] = {0, -1, 1, 127, 128, -64, -65, 2147483647, -2147483647 - 1};
    Recipe recipe;
    recipe.name = everyByte + std::to_string(id);
    recipe.ingredientCount = id % 10 == 0 ? MaxIngredients : -id;
    for (int j = 0; j < MaxIngredients && id % 10 == 0; ++j) {
        recipe.ingredients.push_back(
            Ingredient{std::string(4096, static_cast<char>('a' + j)),
                       amounts[static_cast<std::size_t>(j + id) % std::size(amounts)],
                       j == 3 ? std::string() : everyByte});
    }
    recipe.instructions = std::string(4096, static_cast<char>(id));
    return recipe;
}

bool same(const Recipe& a, const Recipe& b) {
    if (a.name != b.name || a.ingredientCount != b.ingredientCount ||
        a.instructions != b.instructions || a.ingredients.size() != b.ingredients.size()) {
        return false;
    }
    for (std::size_t j = 0; j < a.ingredients.size(); ++j) {
        const Ingredient& x = a.ingredients[j];
        const Ingredient& y = b.ingredients[j];
        if (x.name != y.name || x.amount != y.amount || x.units != y.units) return false;
    }
    return true;
}

TEST(RecipeTable, GivesBackEveryStoredRecipeExactly) {
    // In rising order as the dialogue stores them, with numbers skipped now
    // and then (new recipes take no room), over several groups and blocks;
    // then out of order, and over recipes stored before.
    RecipeTable table;
    ASSERT_TRUE(table.recreate(200));
    std::vector<Recipe> expected(201);
    for (std::int32_t id = 1; id <= 120; id += id % 7 == 0 ? 3 : 1) {
        expected[static_cast<std::size_t>(id)] = recipeNumbered(id);
    }
    expected[200] = recipeNumbered(200);
    for (std::int32_t id = 0; id <= 200; ++id) {
        table.store(id, expected[static_cast<std::size_t>(id)]);
    }
    for (std::int32_t id = 125; id >= 1; id -= 31) {
        expected[static_cast<std::size_t>(id)] = recipeNumbered(id + 1);
        table.store(id, expected[static_cast<std::size_t>(id)]);
    }
    expected[50] = Recipe{};
    table.store(50, Recipe{});
    for (std::int32_t id = 0; id <= 200; ++id) {
        EXPECT_TRUE(same(table.entry(id), expected[static_cast<std::size_t>(id)])) << id;
    }

    // Reading into a recipe that held another gives the entry exactly.
    Recipe reused = recipeNumbered(2);
    table.readEntry(3, reused);
    EXPECT_TRUE(same(reused, recipeNumbered(3)));
    table.readEntry(9, reused);
    EXPECT_TRUE(reused.isNew());
}

TEST(DecimalText, HasNoBlankAndNoLeadingZero) {
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(10), "10");
    EXPECT_EQ(decimalText(-2), "-2");
    EXPECT_EQ(decimalText(2147483647), "2147483647");
    EXPECT_EQ(decimalText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

using ProgramEnd = ProgramTest;

TEST_F(ProgramEnd, ClosingLineThenExitStatusZeroWithTheExitActionsRun) {
    console.standardInput = "0\n0\n";
    try {
        runProgram();
        FAIL() << "the program returned";
    } catch (const platform::SimulatedExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(console.standardOutput, AskCount + AskId + line("Press any key to exit..."));
    EXPECT_TRUE(console.exitActions.empty());
}

}  // namespace
