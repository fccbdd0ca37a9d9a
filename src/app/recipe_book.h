// The recipe book's dialogue: it fills the table of the run and shows its
// recipes as cards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/recipe.h"
#include "app/recipe_table.h"

/// The decimal text of an integer: a minus sign for negative numbers, no
/// blank or leading zero.
std::string decimalText(std::int32_t value);

void runEntryPhase(RecipeTable& table);
void runViewerPhase(const RecipeTable& table);
void printRecipeCard(const Recipe& recipe);

/// The whole dialogue: entry phase, then viewer phase until the reply 0.
void runRecipeBook();
