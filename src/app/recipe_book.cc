#include "app/recipe_book.h"

#include <algorithm>
#include <charconv>

#include "dialogue/console_device.h"
#include "dialogue/number.h"
#include "dialogue/reply.h"

bool Recipe::isNew() const {
    return name.empty() && ingredients.empty() && ingredientCount == 0 && instructions.empty();
}

namespace {

// Packed recipes live in blocks of this size (or of one recipe, were a recipe
// ever larger); a recipe never spans two blocks, so no block ever grows past
// what it was made for and none is ever moved.
constexpr std::size_t BlockSize = std::size_t{1} << 20;

// Numbers are packed seven bits to a byte, low bits first, the top bit saying
// that more follow; signed ones first zig-zag, so that small negative numbers
// stay short too.
void packNumber(std::vector<char>& out, std::uint64_t value) {
    do {
        const auto low = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        out.push_back(static_cast<char>(value != 0 ? low | 0x80 : low));
    } while (value != 0);
}

void packSigned(std::vector<char>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    packNumber(out, (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u));
}

void packText(std::vector<char>& out, const std::string& text) {
    packNumber(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

struct Unpacker {
    const char* at;

    std::uint64_t number() {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*at++);
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) return value;
        }
    }
    std::int32_t signedNumber() {
        const auto bits = static_cast<std::uint32_t>(number());
        return static_cast<std::int32_t>((bits >> 1) ^ (0u - (bits & 1)));
    }
    std::string text() {
        const auto length = static_cast<std::size_t>(number());
        std::string value(at, length);
        at += length;
        return value;
    }
};

std::vector<char> pack(const Recipe& recipe) {
    std::vector<char> out;
    packText(out, recipe.name);
    packSigned(out, recipe.ingredientCount);
    packNumber(out, recipe.ingredients.size());
    for (const Ingredient& ingredient : recipe.ingredients) {
        packText(out, ingredient.name);
        packSigned(out, ingredient.amount);
        packText(out, ingredient.units);
    }
    packText(out, recipe.instructions);
    return out;
}

Recipe unpack(const char* at) {
    Unpacker in{at};
    Recipe recipe;
    recipe.name = in.text();
    recipe.ingredientCount = in.signedNumber();
    recipe.ingredients.resize(static_cast<std::size_t>(in.number()));
    for (Ingredient& ingredient : recipe.ingredients) {
        ingredient.name = in.text();
        ingredient.amount = in.signedNumber();
        ingredient.units = in.text();
    }
    recipe.instructions = in.text();
    return recipe;
}

}  // namespace

bool RecipeTable::recreate(std::int32_t upperBound) {
    entries = {};
    blocks = {};
    bound = upperBound;
    return upperBound >= 0;
}

std::size_t RecipeTable::place(std::int32_t id) const {
    const auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                        [](const Entry& e, std::int32_t i) { return e.id < i; });
    return static_cast<std::size_t>(found - entries.begin());
}

Recipe RecipeTable::entry(std::int32_t id) const {
    const std::size_t at = place(id);
    if (at == entries.size() || entries[at].id != id) return Recipe{};
    return unpack(blocks[entries[at].block].data() + entries[at].offset);
}

void RecipeTable::store(std::int32_t id, const Recipe& recipe) {
    if (id < 0 || id > bound) return;
    const auto found = entries.begin() + static_cast<std::ptrdiff_t>(place(id));
    const bool stored = found != entries.end() && found->id == id;
    // A new recipe is what an entry without storage reads as. The bytes of a
    // recipe stored over are left where they are.
    if (recipe.isNew()) {
        if (stored) entries.erase(found);
        return;
    }
    const std::vector<char> packed = pack(recipe);
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < packed.size()) {
        blocks.emplace_back().reserve(std::max(BlockSize, packed.size()));
    }
    std::vector<char>& block = blocks.back();
    const Entry entry{id, static_cast<std::uint32_t>(blocks.size() - 1),
                      static_cast<std::uint32_t>(block.size())};
    block.insert(block.end(), packed.begin(), packed.end());
    if (stored) {
        *found = entry;
    } else {
        entries.insert(found, entry);
    }
}

std::string decimalText(std::int32_t value) {
    char digits[12];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::int32_t askInteger(std::string_view question) {
    printText(question, true);
    beginReply();
    std::int32_t value = 0;
    readIntegerReply(value);
    return value;
}

std::string askText(std::string_view question) {
    printText(question, true);
    beginReply();
    std::string text;
    readTextReply(text);
    return text;
}

namespace {

Ingredient askIngredient() {
    Ingredient ingredient;
    ingredient.name = askText("What is the ingredient?");
    ingredient.amount =
        askInteger("How much of the ingredient?  Do not include the units indicator.");
    ingredient.units = askText("What measurement units is this ingredient measured in?");
    return ingredient;
}

Recipe askRecipe() {
    Recipe recipe;
    recipe.name = askText("Recipe name?");
    recipe.ingredientCount = askInteger("How many ingredients in the ingredients list?");
    if (recipe.ingredientCount > MaxIngredients) {
        printText("Sorry, no more than 30 ingredients are allowed.", true);
        recipe.ingredientCount = MaxIngredients;
    }
    for (std::int32_t j = 1; j <= recipe.ingredientCount; ++j) {
        printText("Ingredient #" + decimalText(j), true);
        recipe.ingredients.push_back(askIngredient());
    }
    recipe.instructions =
        askText("Now enter preparation instructions.  Do not press Enter until you're done.");
    return recipe;
}

}  // namespace

void runEntryPhase(RecipeTable& table) {
    const std::int32_t count = askInteger("How many recipes do you wish to input?");
    table.recreate(count);
    // Counted in 64 bits: the bound may be the largest 32-bit number.
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        printText("Recipe #" + decimalText(id), true);
        table.store(id, askRecipe());
    }
}

void runViewerPhase(const RecipeTable& table) {
    for (;;) {
        const std::int32_t id =
            askInteger("Which recipe ID number would you like to see?  Press 0 to exit.");
        if (id == 0) return;
        // A number the table does not hold shows nothing; the question follows.
        if (table.holds(id)) printRecipeCard(table.entry(id));
    }
}

void printRecipeCard(const Recipe& recipe) {
    const std::string rule(64, '-');
    printText(rule, true);
    printText("", true);
    printText(recipe.name, true);
    printText("", true);
    for (const Ingredient& ingredient : recipe.ingredients) {
        printText(decimalText(ingredient.amount) + " " + ingredient.units + " " + ingredient.name,
                  true);
    }
    printText("", true);
    printText(recipe.instructions, true);
    printText("", true);
    printText(rule, true);
}

void runRecipeBook() {
    // The table lives until the program ends.
    static RecipeTable table;
    table.recreate(1);
    runEntryPhase(table);
    runViewerPhase(table);
}
