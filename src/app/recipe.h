// The records of the recipe book: a recipe and its ingredients, as the
// dialogue asks for them and the recipe table keeps them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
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
    bool isNew() const {
        return name.empty() && ingredients.empty() && ingredientCount == 0 && instructions.empty();
    }
};

/// The ingredients a recipe of ingredientCount uses: none for a count below
/// 1, and never more than MaxIngredients.
constexpr std::size_t usedIngredients(std::int32_t ingredientCount) {
    return ingredientCount > 0 ? static_cast<std::size_t>(std::min(ingredientCount, MaxIngredients))
                               : 0;
}
