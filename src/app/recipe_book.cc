#include "app/recipe_book.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "dialogue/reply.h"

std::string decimalText(std::int32_t value) {
    return std::string(DecimalText(value).text());
}

std::int32_t askInteger(std::string_view question) {
    printLine(question);
    beginReply();
    std::int32_t value = 0;
    readIntegerReply(value);
    return value;
}

namespace {

using EntryWriter = RecipeTable::EntryWriter;

// An echo line: its words and a number that counts up from 1, kept as text
// and counted up in place, so that no number is turned into text for each
// line. The number goes up to the largest 32-bit one.
class CountedLine {
public:
    explicit constexpr CountedLine(std::string_view words) : digitsStart_(words.size()) {
        std::copy(words.begin(), words.end(), text_.begin());
        text_[digitsStart_] = '0';
        end_ = digitsStart_ + 1;
    }
    /// The line of the next number: 1 at the first call.
    constexpr std::string_view next() {
        std::size_t k = end_;
        while (k != digitsStart_ && text_[k - 1] == '9') text_[--k] = '0';
        if (k != digitsStart_) {
            ++text_[k - 1];
        } else {
            // All nines: a one in front of as many zeros.
            text_[digitsStart_] = '1';
            text_[end_++] = '0';
        }
        return {text_.data(), end_};
    }

private:
    std::array<char, 24> text_{};  // the words and up to ten digits
    std::size_t digitsStart_;
    std::size_t end_;
};

// The echo lines of ingredients 1 to MaxIngredients, counted up once.
class IngredientEchoLines {
public:
    constexpr IngredientEchoLines() {
        CountedLine counted("Ingredient #");
        for (std::size_t j = 1; j < lines_.size(); ++j) {
            const std::string_view line = counted.next();
            std::copy(line.begin(), line.end(), lines_[j].begin());
            sizes_[j] = line.size();
        }
    }
    /// The line of ingredient j, 1 to MaxIngredients.
    constexpr std::string_view operator[](std::int32_t j) const {
        const auto at = static_cast<std::size_t>(j);
        return {lines_[at].data(), sizes_[at]};
    }

private:
    std::array<std::array<char, 16>, MaxIngredients + 1> lines_{};
    std::array<std::size_t, MaxIngredients + 1> sizes_{};
};

constexpr IngredientEchoLines IngredientEcho;
static_assert(IngredientEcho[30] == "Ingredient #30");

// Prints the question as a line and reads one text reply into room, as
// askInteger does an integer one; gives the reply's length.
std::size_t askText(std::string_view question, std::span<char, TextItemLimit> room) {
    printLine(question);
    beginReply();
    return readTextReply(room);
}

// Asks for every field of a recipe in turn, each reply written into entry
// the moment it is read.
void askRecipe(EntryWriter& entry) {
    entry.name(askText("Recipe name?", entry.nameRoom<TextItemLimit>()));
    std::int32_t count = askInteger("How many ingredients in the ingredients list?");
    if (count > MaxIngredients) {
        printLine("Sorry, no more than 30 ingredients are allowed.");
        count = MaxIngredients;
    }
    entry.ingredientCount(count);
    for (std::int32_t j = 1; j <= count; ++j) {
        printLine(IngredientEcho[j]);
        entry.ingredientName(
            askText("What is the ingredient?", entry.ingredientNameRoom<TextItemLimit>()));
        entry.amount(
            askInteger("How much of the ingredient?  Do not include the units indicator."));
        entry.units(askText("What measurement units is this ingredient measured in?",
                            entry.unitsRoom<TextItemLimit>()));
    }
    entry.instructions(
        askText("Now enter preparation instructions.  Do not press Enter until you're done.",
                entry.instructionsRoom<TextItemLimit>()));
}

}  // namespace

void runEntryPhase(RecipeTable& table) {
    const std::int32_t count = askInteger("How many recipes do you wish to input?");
    table.recreate(count);
    EntryWriter entry(table);
    CountedLine recipeLine("Recipe #");
    // Counted in 64 bits: the bound may be the largest 32-bit number.
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        printLine(recipeLine.next());
        entry.begin(id);
        askRecipe(entry);
        entry.commit();
    }
}

namespace {

// Prints the fields handed to it as a recipe card. Where standard output is
// gathered, the lines that go together are one copy each: the rule and the
// empty line after it, all the ingredients' lines, the empty line and the
// rule at the end.
class CardPrinter {
public:
    static void name(std::string_view text) {
        if (!printGathered(RuleThenEmpty)) {
            printLine(Rule);
            printLine("");
        }
        printLine(text);
        printLine("");
    }
    static void ingredientLines(const RecipeTable::IngredientLines& lines) {
        if (lines.bytes().empty() || printGathered(lines.bytes())) return;
        lines.forEach([](const RecipeTable::IngredientLine& ingredient) {
            printLine(ingredient.line.substr(0, ingredient.line.size() - 2));
        });
    }
    static void instructions(std::string_view text) {
        printLine("");
        printLine(text);
        if (!printGathered(EmptyThenRule)) {
            printLine("");
            printLine(Rule);
        }
    }

private:
    static constexpr std::string_view Rule =
        "----------------------------------------------------------------";
    static_assert(Rule.size() == 64);
    static constexpr std::string_view RuleThenEmpty =
        "----------------------------------------------------------------\r\n\r\n";
    static constexpr std::string_view EmptyThenRule =
        "\r\n----------------------------------------------------------------\r\n";
    static_assert(RuleThenEmpty.substr(0, 64) == Rule && EmptyThenRule.substr(2, 64) == Rule);
};

}  // namespace

void runViewerPhase(const RecipeTable& table) {
    CardPrinter card;
    for (;;) {
        const std::int32_t id =
            askInteger("Which recipe ID number would you like to see?  Press 0 to exit.");
        if (id == 0) return;
        // A number the table does not hold shows nothing; the question follows.
        if (!table.holds(id)) continue;
        // The card is printed from the stored fields as they are.
        table.readFields(id, card);
    }
}

void printRecipeCard(const Recipe& recipe) {
    // Printed as the table prints a stored recipe.
    CardPrinter card;
    RecipeTable::readFields(recipe, card);
}

void runRecipeBook() {
    // The table lives until the program ends.
    static RecipeTable table;
    table.recreate(1);
    runEntryPhase(table);
    runViewerPhase(table);
}
