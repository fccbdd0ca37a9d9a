// The recipe book: its records, the table of one run, and the dialogue that
// fills the table and shows its recipes as cards.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

constexpr int MaxIngredients = 30;

struct Ingredient {
    std::string name;
    std::int32_t amount = 0;
    std::string units;
};

/// One recipe. Ingredients are numbered from 1; ingredient j is
/// ingredients[j - 1], and only those the recipe uses are kept.
struct Recipe {
    std::string name;
    std::vector<Ingredient> ingredients;
    std::int32_t ingredientCount = 0;
    std::string instructions;

    /// True while every field is as in a new recipe.
    bool isNew() const;
};

/// Takes the fields of a recipe one after another in their order: the name,
/// each ingredient kept, the instructions.
class RecipeFields {
public:
    virtual void name(std::string_view text) = 0;
    virtual void ingredient(std::string_view name, std::int32_t amount, std::string_view units) = 0;
    virtual void instructions(std::string_view text) = 0;

protected:
    RecipeFields() = default;
    RecipeFields(const RecipeFields&) = default;
    RecipeFields& operator=(const RecipeFields&) = default;
    ~RecipeFields() = default;
};

/// The recipes of the run, numbered 1 to upperBound; entry 0 is never shown.
/// A table re-created with a negative bound holds no entries. Storage grows
/// with the recipes entered, not with the bound: recipes that are still new
/// take no room at all, so every bound a reply can give works. A stored
/// recipe is kept packed, its texts and numbers one after another, so that it
/// takes little more room than what was typed for it; the recipes stored in
/// rising order of number (as the dialogue stores them) lie one after another,
/// in groups of at most GroupSize recipes, a new one begun after GroupBytes
/// bytes, and only the first of each group is indexed.
class RecipeTable {
public:
    /// Discards every entry, then holds the new (empty) entries 0 to
    /// upperBound; false, with no entries, when upperBound is negative.
    bool recreate(std::int32_t upperBound);

    std::int32_t upperBound() const { return bound_; }
    /// True for a recipe number the table can show: 1 to upperBound.
    bool holds(std::int32_t id) const { return id >= 1 && id <= bound_; }
    /// Entry id, 0 to upperBound, as it was stored; a new recipe otherwise.
    Recipe entry(std::int32_t id) const;
    /// entry, into a recipe whose storage is reused.
    void readEntry(std::int32_t id, Recipe& into) const;
    /// Hands the fields of entry id to fields, as entry(id) would hold them,
    /// without making a recipe of them.
    void readFields(std::int32_t id, RecipeFields& fields) const;
    /// Makes recipe the entry id, 0 to upperBound.
    void store(std::int32_t id, const Recipe& recipe);

    static constexpr std::size_t GroupSize = 16;
    static constexpr std::size_t GroupBytes = 128;

private:
    /// Where a run of up to GroupSize recipes stored one after another
    /// begins: the number of its first recipe, and its block and offset.
    /// Each recipe after the first says how many numbers it skips.
    struct Group {
        std::int32_t firstId;
        std::uint32_t block;
        std::uint32_t offset;
    };
    /// The packed recipe id in the run, or null when it has none.
    const char* find(std::int32_t id) const;

    std::int32_t bound_ = -1;
    std::int32_t lastId_ = -1;               // the highest number stored in the run
    std::size_t inGroup_ = 0;                // recipes in the run's last group
    std::deque<Group> groups_;               // by rising firstId
    std::vector<std::vector<char>> blocks_;  // never reallocated once made
    /// Entries stored below the run's highest number: over one stored before,
    /// or out of order. The dialogue never makes one.
    std::map<std::int32_t, Recipe> storedOver_;
};

/// The decimal text of an integer: a minus sign for negative numbers, no
/// blank or leading zero.
std::string decimalText(std::int32_t value);

/// decimalText, kept in the object itself.
class DecimalText {
public:
    explicit DecimalText(std::int32_t value);
    std::string_view text() const { return {digits_ + first_, sizeof digits_ - first_}; }

private:
    char digits_[11]{};  // room for "-2147483648", the text at its end
    std::size_t first_ = sizeof digits_;
};

std::int32_t askInteger(std::string_view question);
std::string askText(std::string_view question);
/// askText, into a string whose storage is reused.
void askText(std::string_view question, std::string& into);

void runEntryPhase(RecipeTable& table);
void runViewerPhase(const RecipeTable& table);
void printRecipeCard(const Recipe& recipe);

/// The whole dialogue: entry phase, then viewer phase until the reply 0.
void runRecipeBook();
