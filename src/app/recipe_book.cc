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

namespace {

// Prints the question as a line and reads one integer reply. Inline, as the
// common reply's reading is: each question of the loops costs no call.
inline std::int32_t askInteger(std::string_view question) {
    printLine(question);
    beginReply();
    std::int32_t value = 0;
    readIntegerReply(value);
    return value;
}

using EntryWriter = RecipeTable::EntryWriter;

// An echo line and the question printed after it, each with its line end:
// the line's words and a number that counts up from 1, kept as text and
// counted up in place, so that no number is turned into text for each line,
// then the question. The number goes up to the largest 32-bit one.
class EchoAndQuestion {
public:
    constexpr EchoAndQuestion() = default;
    constexpr EchoAndQuestion(std::string_view words, std::string_view question)
        : digitsStart_(words.size()), end_(words.size() + 1), questionSize_(question.size()) {
        std::copy(words.begin(), words.end(), text_.begin());
        text_[digitsStart_] = '0';
        char* const tail = text_.data() + end_;
        tail[0] = '\r';
        tail[1] = '\n';
        std::copy(question.begin(), question.end(), tail + 2);
        tail[2 + questionSize_] = '\r';
        tail[3 + questionSize_] = '\n';
    }
    /// Counts the number up by one: 1 at the first call.
    constexpr void next() {
        std::size_t k = end_;
        while (k != digitsStart_ && text_[k - 1] == '9') text_[--k] = '0';
        if (k != digitsStart_) {
            ++text_[k - 1];
            return;
        }
        // All nines: a one in front of as many zeros, the question one
        // further on.
        char* const tail = text_.data() + end_;
        std::copy_backward(tail, tail + 4 + questionSize_, tail + 5 + questionSize_);
        text_[digitsStart_] = '1';
        text_[end_++] = '0';
    }
    /// Prints the echo line and the question: one copy where standard output
    /// is gathered.
    void print() const {
        if (printGathered({text_.data(), end_ + 4 + questionSize_})) return;
        printLine({text_.data(), end_});
        printLine({text_.data() + end_ + 2, questionSize_});
    }

private:
    // The words, up to ten digits, the question and two line ends.
    std::array<char, 64> text_{};
    std::size_t digitsStart_ = 0;
    std::size_t end_ = 0;  // where the digits end
    std::size_t questionSize_ = 0;
};

// The echo lines of ingredients 1 to MaxIngredients with the question after
// each, counted up once.
class IngredientEchoLines {
public:
    constexpr IngredientEchoLines() {
        EchoAndQuestion counted("Ingredient #", "What is the ingredient?");
        for (EchoAndQuestion& lines : lines_) {
            lines = counted;
            counted.next();
        }
    }
    /// The lines of ingredient j, 1 to MaxIngredients.
    constexpr const EchoAndQuestion& operator[](std::int32_t j) const {
        return lines_[static_cast<std::size_t>(j)];
    }

private:
    std::array<EchoAndQuestion, MaxIngredients + 1> lines_{};
};

constexpr IngredientEchoLines IngredientEcho;

// Prints the question as a line and reads one text reply into room, as
// askInteger does an integer one; gives the reply's length.
std::size_t readText(std::span<char, TextItemLimit> room) {
    beginReply();
    return readTextReply(room);
}

std::size_t askText(std::string_view question, std::span<char, TextItemLimit> room) {
    printLine(question);
    return readText(room);
}

// Asks for every field of a recipe in turn, each reply written into entry
// the moment it is read; the name's question is printed already, with the
// recipe's echo line.
void askRecipe(EntryWriter& entry) {
    entry.name(readText(entry.nameRoom<TextItemLimit>()));
    std::int32_t count = askInteger("How many ingredients in the ingredients list?");
    if (count > MaxIngredients) {
        printLine("Sorry, no more than 30 ingredients are allowed.");
        count = MaxIngredients;
    }
    entry.ingredientCount(count);
    for (std::int32_t j = 1; j <= count; ++j) {
        IngredientEcho[j].print();
        entry.ingredientName(readText(entry.ingredientNameRoom<TextItemLimit>()));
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
    EchoAndQuestion recipeLines("Recipe #", "Recipe name?");
    // Counted in 64 bits: the bound may be the largest 32-bit number.
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        recipeLines.next();
        recipeLines.print();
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
