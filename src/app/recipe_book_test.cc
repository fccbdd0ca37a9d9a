#include "app/recipe_book.h"

#include <limits>
#include <stdexcept>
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

TEST_F(RecipeBookDialogue, ATypedDialogueEndsAlikeWithTheWindowMovedAtEveryQuestion) {
    // A 40 x 10 window in a 70-row buffer, which the dialogue does not fill:
    // once left alone, once moved to another top (below the cursor, above
    // it, over it) as each reply is awaited, and from the start over rows 40
    // to 49 with the cursor on the top row. The typed reply brings the window
    // back each time, and the screen ends the same.
    const std::vector<KeyRecords> keys =
        keyScript("2\rPancakes\r1\rflour\r2\rcups\rMix and fry.\rTea\r0\rBoil.\r1\r2\r0\r");
    const auto screenAfter = [&](int startTop, const std::vector<int>& tops) {
        resetProgramState();
        console = platform::SimulatedConsole(40, 70);
        console.inputIsConsole = true;
        console.outputIsConsole = true;
        console.recordCalls = false;
        const auto placeWindow = [this](int top) {
            console.window = platform::SMALL_RECT{0, static_cast<platform::SHORT>(top), 39,
                                                  static_cast<platform::SHORT>(top + 9)};
        };
        placeWindow(startTop);
        std::size_t next = 0;
        console.onSleep = [&] {
            if (next == keys.size()) throw std::runtime_error("no key is left to type");
            if (!tops.empty()) placeWindow(tops[next % tops.size()]);
            for (const platform::INPUT_RECORD& record : keys[next++]) {
                console.pendingInput.push_back(record);
            }
        };
        runRecipeBook();
        console.onSleep = nullptr;
        std::vector<std::string> rows;
        rows.reserve(71);
        for (int y = 0; y < 70; ++y) rows.push_back(console.rowText(y));
        rows.push_back("cursor " + std::to_string(console.cursor.X) + "," +
                       std::to_string(console.cursor.Y) + ", window top " +
                       std::to_string(console.window.Top));
        return rows;
    };
    const std::vector<std::string> alone = screenAfter(0, {});
    EXPECT_EQ(alone.at(0), "How many recipes do you wish to input?");
    EXPECT_EQ(alone.at(1), "? 2");
    EXPECT_EQ(alone.at(70), "cursor 0,59, window top 50");
    EXPECT_EQ(screenAfter(0, {40, 0, 3, 47, 11, 60, 1, 8}), alone);
    EXPECT_EQ(screenAfter(40, {}), alone);
    EXPECT_EQ(screenAfter(40, {40, 40, 5, 34}), alone);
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

// Recipe i of a dialogue of small recipes: its replies, its lines as they are
// entered and its card. Every third has an ingredient, the others none.
struct SmallRecipe {
    std::string replies, entered, shown;
};

SmallRecipe smallRecipe(int i) {
    const std::string n = std::to_string(i);
    const std::string name = "Dish " + n;
    const std::string steps = "Stir " + n + " times.";
    if (i % 3 != 0) {
        return {name + "\n0\n" + steps + "\n",
                line("Recipe #" + n) + AskName + AskIngredients + AskInstructions,
                card(name, "", steps)};
    }
    return {name + "\n1\nspice " + n + "\n" + n + "\ng\n" + steps + "\n",
            line("Recipe #" + n) + AskName + AskIngredients + line("Ingredient #1") +
                AskIngredient + AskAmount + AskUnits + AskInstructions,
            card(name, line(n + " g spice " + n), steps)};
}

TEST_F(RecipeBookDialogue, SeveralSmallRecipesInOneGroupEachShowTheirOwnCard) {
    // Recipes of a few bytes: the table keeps about ten of them to a group
    // and finds each by walking its group. Every card is asked for, out of
    // order, and a number past the last.
    constexpr int Count = 24;
    std::string input = std::to_string(Count) + "\n";
    std::string expected = AskCount;
    for (int i = 1; i <= Count; ++i) {
        const SmallRecipe recipe = smallRecipe(i);
        input += recipe.replies;
        expected += recipe.entered;
    }
    for (int k = 0; k < Count; ++k) {
        const int i = (k * 7) % Count + 1;
        input += std::to_string(i) + "\n";
        expected += AskId;
        expected += smallRecipe(i).shown;
    }
    input += std::to_string(Count + 1) + "\n0\n";
    expected += AskId;
    expected += AskId;
    console.standardInput = input;
    runRecipeBook();
    EXPECT_EQ(console.standardOutput, expected);
}

// The numbers of the echo lines count up past every carry of their digits.
TEST_F(RecipeBookDialogue, EchoLinesCountUpInDecimal) {
    constexpr int Count = 1001;
    std::string input = std::to_string(Count) + "\n";
    std::string expected = AskCount;
    for (int i = 1; i <= Count; ++i) {
        const int ingredients = i == 1 || i == Count ? 11 : 0;
        input += "r\n" + std::to_string(ingredients) + "\n";
        expected.append(line("Recipe #" + std::to_string(i)))
            .append(AskName)
            .append(AskIngredients);
        for (int j = 1; j <= ingredients; ++j) {
            input += "x\n1\ny\n";
            expected.append(line("Ingredient #" + std::to_string(j)))
                .append(AskIngredient)
                .append(AskAmount)
                .append(AskUnits);
        }
        input += "z\n";
        expected += AskInstructions;
    }
    console.standardInput = input + "0\n";
    runRecipeBook();
    EXPECT_EQ(console.standardOutput, expected + AskId);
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

// One recipe of one ingredient whose texts are all of the same length,
// looked up once: its replies and the output they give.
struct OneRecipeRun {
    std::string input;
    std::string output;
};

OneRecipeRun oneRecipeOfTexts(std::size_t length) {
    const std::string name(length, 'n');
    const std::string ingredient(length, 'i');
    const std::string units(length, 'u');
    const std::string instructions(length, 's');
    return {
        "1\n" + name + "\n1\n" + ingredient + "\n-7\n" + units + "\n" + instructions + "\n1\n0\n",
        AskCount + line("Recipe #1") + AskName + AskIngredients + line("Ingredient #1") +
            AskIngredient + AskAmount + AskUnits + AskInstructions + AskId +
            card(name, line("-7 " + units + " " + ingredient), instructions) + AskId};
}

TEST_F(RecipeBookDialogue, TextsOfEveryLengthUpToTheLimitAreShownWhole) {
    // Lengths on both sides of where a text's length takes a second byte
    // when packed, up to the longest text a line can give whole.
    for (const std::size_t length : {0u, 1u, 127u, 128u, 129u, 300u, 4095u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const OneRecipeRun run = oneRecipeOfTexts(length);
        resetProgramState();
        console.inputPosition = 0;
        console.standardInput = run.input;
        console.standardOutput.clear();
        runRecipeBook();
        EXPECT_EQ(console.standardOutput, run.output);
    }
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

TEST(DecimalText, HasNoBlankAndNoLeadingZero) {
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(10), "10");
    EXPECT_EQ(decimalText(-2), "-2");
    EXPECT_EQ(decimalText(2147483647), "2147483647");
    EXPECT_EQ(decimalText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(DecimalText, AgreesWithTheStandardTextForEveryDigitCount) {
    // Every number up to five digits, either sign, then a power of ten and
    // its neighbours for every longer count.
    for (std::int32_t value = -99999; value <= 99999; ++value) {
        ASSERT_EQ(decimalText(value), std::to_string(value));
    }
    for (std::int64_t power = 100000; power <= 1000000000; power *= 10) {
        for (const std::int64_t value : {power - 1, power, power + 1, -power + 1, -power}) {
            const auto narrow = static_cast<std::int32_t>(value);
            EXPECT_EQ(decimalText(narrow), std::to_string(narrow));
        }
    }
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
