// The fields the recipe table hands out, gathered into a recipe, and recipes
// compared field by field: for the table's tests and its fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/recipe.h"

/// Gathers the fields handed to it into a recipe; the table hands no
/// ingredient count, so the count stays 0.
struct GatheredFields {
    void name(std::string_view text) { recipe.name = text; }
    void ingredient(std::string_view name, std::int32_t amount, std::string_view units) {
        recipe.ingredients.push_back(Ingredient{std::string(name), amount, std::string(units)});
    }
    void instructions(std::string_view text) { recipe.instructions = text; }

    Recipe recipe;
};

/// True when a and b hold the same texts and ingredients, and, unless
/// withCount is false, the same ingredient count.
inline bool sameRecipe(const Recipe& a, const Recipe& b, bool withCount = true) {
    if (a.name != b.name || a.instructions != b.instructions ||
        a.ingredients.size() != b.ingredients.size() ||
        (withCount && a.ingredientCount != b.ingredientCount)) {
        return false;
    }
    for (std::size_t j = 0; j < a.ingredients.size(); ++j) {
        const Ingredient& x = a.ingredients[j];
        const Ingredient& y = b.ingredients[j];
        if (x.name != y.name || x.amount != y.amount || x.units != y.units) return false;
    }
    return true;
}
