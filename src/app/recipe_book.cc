#include "app/recipe_book.h"

#include <algorithm>
#include <cstring>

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

// A packed recipe: a head number, then the name, the ingredients (name,
// amount, units) and the instructions. Numbers are packed seven bits to a
// byte, low bits first, the top bit saying that more follow; signed ones
// first zig-zag, so that small negative numbers stay short too; a text is its
// length, then its bytes. The head holds the zig-zagged ingredient count,
// then a bit saying that a number of ingredients follows (only when it is not
// the count, or 0 for a count below 1), then a bit saying that a number of
// recipe numbers skipped since the recipe before follows (only when one was).
std::uint64_t zigZag(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return (bits << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

std::int32_t unZigZag(std::uint64_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>((bits >> 1) ^ (0u - (bits & 1)));
}

std::size_t usualIngredients(std::int32_t count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Packs one recipe into out, which counts the bytes (Measure) or writes them
// (Write): the same calls for both, so that the two cannot disagree.
template <typename Out>
void packRecipe(Out& out, std::uint64_t skipped, const Recipe& recipe) {
    const bool unusual = recipe.ingredients.size() != usualIngredients(recipe.ingredientCount);
    out.number((zigZag(recipe.ingredientCount) << 2) | (unusual ? 2u : 0u) |
               (skipped != 0 ? 1u : 0u));
    if (skipped != 0) out.number(skipped);
    if (unusual) out.number(recipe.ingredients.size());
    out.text(recipe.name);
    for (const Ingredient& ingredient : recipe.ingredients) {
        out.text(ingredient.name);
        out.number(zigZag(ingredient.amount));
        out.text(ingredient.units);
    }
    out.text(recipe.instructions);
}

struct Measure {
    std::size_t size = 0;

    void number(std::uint64_t value) {
        do {
            ++size;
            value >>= 7;
        } while (value != 0);
    }
    void text(std::string_view bytes) {
        number(bytes.size());
        size += bytes.size();
    }
};

struct Write {
    char* at;

    void number(std::uint64_t value) {
        do {
            const auto low = static_cast<unsigned char>(value & 0x7F);
            value >>= 7;
            *at++ = static_cast<char>(value != 0 ? low | 0x80 : low);
        } while (value != 0);
    }
    void text(std::string_view bytes) {
        number(bytes.size());
        std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    }
};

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
    std::int32_t signedNumber() { return unZigZag(number()); }
    std::string_view text() {
        const auto length = static_cast<std::size_t>(number());
        const std::string_view value(at, length);
        at += length;
        return value;
    }
};

// The head of a packed recipe.
struct Head {
    std::int32_t ingredientCount;
    std::uint64_t skipped;
    std::size_t ingredients;
};

Head unpackHead(Unpacker& in) {
    const std::uint64_t head = in.number();
    Head h{unZigZag(head >> 2), 0, 0};
    h.skipped = (head & 1) != 0 ? in.number() : 0;
    h.ingredients = (head & 2) != 0 ? static_cast<std::size_t>(in.number())
                                    : usualIngredients(h.ingredientCount);
    return h;
}

// Reads the fields after the head in their order, handing each to fields
// (Unpack keeps them, Skip passes over them).
template <typename Fields>
void unpackFields(Unpacker& in, const Head& head, Fields& fields) {
    fields.name(in.text());
    for (std::size_t j = 0; j < head.ingredients; ++j) {
        const std::string_view name = in.text();
        const std::int32_t amount = in.signedNumber();
        fields.ingredient(j, name, amount, in.text());
    }
    fields.instructions(in.text());
}

struct Unpack {
    Recipe& recipe;

    void name(std::string_view text) { recipe.name.assign(text); }
    void ingredient(std::size_t j, std::string_view name, std::int32_t amount,
                    std::string_view units) {
        Ingredient& ingredient = recipe.ingredients[j];
        ingredient.name.assign(name);
        ingredient.amount = amount;
        ingredient.units.assign(units);
    }
    void instructions(std::string_view text) { recipe.instructions.assign(text); }
};

// Hands what is unpacked on to a recipe's fields.
struct Handing {
    RecipeFields& fields;

    void name(std::string_view text) { fields.name(text); }
    void ingredient(std::size_t /*j*/, std::string_view name, std::int32_t amount,
                    std::string_view units) {
        fields.ingredient(name, amount, units);
    }
    void instructions(std::string_view text) { fields.instructions(text); }
};

void handFields(const Recipe& recipe, RecipeFields& fields) {
    fields.name(recipe.name);
    for (const Ingredient& ingredient : recipe.ingredients) {
        fields.ingredient(ingredient.name, ingredient.amount, ingredient.units);
    }
    fields.instructions(recipe.instructions);
}

struct Skip {
    void name(std::string_view /*text*/) {}
    void ingredient(std::size_t /*j*/, std::string_view /*name*/, std::int32_t /*amount*/,
                    std::string_view /*units*/) {}
    void instructions(std::string_view /*text*/) {}
};

void clear(Recipe& recipe) {
    recipe.name.clear();
    recipe.ingredients.clear();
    recipe.ingredientCount = 0;
    recipe.instructions.clear();
}

}  // namespace

bool RecipeTable::recreate(std::int32_t upperBound) {
    groups_ = {};
    blocks_ = {};
    storedOver_ = {};
    lastId_ = -1;
    inGroup_ = 0;
    bound_ = upperBound;
    return upperBound >= 0;
}

const char* RecipeTable::find(std::int32_t id) const {
    if (groups_.empty() || id < groups_.front().firstId || id > lastId_) return nullptr;
    const auto next =
        std::upper_bound(groups_.begin(), groups_.end(), id,
                         [](std::int32_t i, const Group& g) { return i < g.firstId; });
    const Group& group = *(next - 1);
    const std::vector<char>& block = blocks_[group.block];
    const char* at = block.data() + group.offset;
    const char* const end = next != groups_.end() && next->block == group.block
                                ? block.data() + next->offset
                                : block.data() + block.size();
    // The recipes of the group, one after another: each one's number follows
    // from the one before and the numbers it skips.
    std::int64_t number = group.firstId;
    for (bool first = true; at < end; first = false) {
        Unpacker in{at};
        const Head head = unpackHead(in);
        if (!first) number += 1 + static_cast<std::int64_t>(head.skipped);
        if (number == id) return at;
        if (number > id) return nullptr;
        Skip skip;
        unpackFields(in, head, skip);
        at = in.at;
    }
    return nullptr;
}

Recipe RecipeTable::entry(std::int32_t id) const {
    Recipe recipe;
    readEntry(id, recipe);
    return recipe;
}

void RecipeTable::readEntry(std::int32_t id, Recipe& into) const {
    if (!storedOver_.empty()) {
        const auto over = storedOver_.find(id);
        if (over != storedOver_.end()) {
            into = over->second;
            return;
        }
    }
    const char* const at = find(id);
    if (at == nullptr) {
        clear(into);
        return;
    }
    Unpacker in{at};
    const Head head = unpackHead(in);
    into.ingredientCount = head.ingredientCount;
    into.ingredients.resize(head.ingredients);
    Unpack fields{into};
    unpackFields(in, head, fields);
}

void RecipeTable::readFields(std::int32_t id, RecipeFields& fields) const {
    if (!storedOver_.empty()) {
        const auto over = storedOver_.find(id);
        if (over != storedOver_.end()) {
            handFields(over->second, fields);
            return;
        }
    }
    const char* const at = find(id);
    if (at == nullptr) {
        handFields(Recipe{}, fields);
        return;
    }
    Unpacker in{at};
    const Head head = unpackHead(in);
    Handing handing{fields};
    unpackFields(in, head, handing);
}

void RecipeTable::store(std::int32_t id, const Recipe& recipe) {
    if (id < 0 || id > bound_) return;
    if (id <= lastId_) {
        storedOver_[id] = recipe;
        return;
    }
    // A new recipe is what an entry without storage reads as.
    if (recipe.isNew()) return;
    const auto skipped = static_cast<std::uint64_t>(std::int64_t{id} - lastId_ - 1);
    Measure measure;
    packRecipe(measure, skipped, recipe);
    bool newGroup = groups_.empty() || inGroup_ == GroupSize ||
                    blocks_.back().size() - groups_.back().offset >= GroupBytes;
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < measure.size) {
        blocks_.emplace_back().reserve(std::max(BlockSize, measure.size));
        newGroup = true;
    }
    std::vector<char>& block = blocks_.back();
    if (newGroup) {
        groups_.push_back(Group{id, static_cast<std::uint32_t>(blocks_.size() - 1),
                                static_cast<std::uint32_t>(block.size())});
        inGroup_ = 0;
    }
    const std::size_t offset = block.size();
    block.resize(offset + measure.size);
    Write write{block.data() + offset};
    packRecipe(write, skipped, recipe);
    ++inGroup_;
    lastId_ = id;
}

DecimalText::DecimalText(std::int32_t value) {
    // The magnitude in 32 unsigned bits, where the smallest value has one
    // too; its digits from the last one back.
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
    do {
        digits_[--first_] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits_[--first_] = '-';
}

std::string decimalText(std::int32_t value) {
    return std::string(DecimalText(value).text());
}

std::int32_t askInteger(std::string_view question) {
    printText(question, true);
    beginReply();
    std::int32_t value = 0;
    readIntegerReply(value);
    return value;
}

std::string askText(std::string_view question) {
    std::string text;
    askText(question, text);
    return text;
}

void askText(std::string_view question, std::string& into) {
    printText(question, true);
    beginReply();
    readTextReply(into);
}

namespace {

void askIngredient(Ingredient& ingredient) {
    askText("What is the ingredient?", ingredient.name);
    ingredient.amount =
        askInteger("How much of the ingredient?  Do not include the units indicator.");
    askText("What measurement units is this ingredient measured in?", ingredient.units);
}

// Asks for every field of recipe in turn; its storage is kept from recipe to
// recipe.
void askRecipe(Recipe& recipe) {
    askText("Recipe name?", recipe.name);
    recipe.ingredientCount = askInteger("How many ingredients in the ingredients list?");
    if (recipe.ingredientCount > MaxIngredients) {
        printText("Sorry, no more than 30 ingredients are allowed.", true);
        recipe.ingredientCount = MaxIngredients;
    }
    recipe.ingredients.resize(
        recipe.ingredientCount > 0 ? static_cast<std::size_t>(recipe.ingredientCount) : 0);
    for (std::int32_t j = 1; j <= recipe.ingredientCount; ++j) {
        printLine({"Ingredient #", DecimalText(j).text()});
        askIngredient(recipe.ingredients[static_cast<std::size_t>(j - 1)]);
    }
    askText("Now enter preparation instructions.  Do not press Enter until you're done.",
            recipe.instructions);
}

}  // namespace

void runEntryPhase(RecipeTable& table) {
    const std::int32_t count = askInteger("How many recipes do you wish to input?");
    table.recreate(count);
    Recipe recipe;
    // Counted in 64 bits: the bound may be the largest 32-bit number.
    for (std::int64_t i = 1; i <= count; ++i) {
        const auto id = static_cast<std::int32_t>(i);
        printLine({"Recipe #", DecimalText(id).text()});
        askRecipe(recipe);
        table.store(id, recipe);
    }
}

namespace {

// Prints the fields handed to it as a recipe card.
class CardPrinter final : public RecipeFields {
public:
    void name(std::string_view text) override {
        printText(Rule, true);
        printText("", true);
        printText(text, true);
        printText("", true);
    }
    void ingredient(std::string_view name, std::int32_t amount, std::string_view units) override {
        printLine({DecimalText(amount).text(), " ", units, " ", name});
    }
    void instructions(std::string_view text) override {
        printText("", true);
        printText(text, true);
        printText("", true);
        printText(Rule, true);
    }

private:
    static constexpr std::string_view Rule =
        "----------------------------------------------------------------";
    static_assert(Rule.size() == 64);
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
    CardPrinter card;
    handFields(recipe, card);
}

void runRecipeBook() {
    // The table lives until the program ends.
    static RecipeTable table;
    table.recreate(1);
    runEntryPhase(table);
    runViewerPhase(table);
}
