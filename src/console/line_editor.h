// The console route of reply input.
#pragma once

#include <optional>
#include <string>

/// Collects one reply line typed on the console and returns it without its
/// line end; no line when storage for it cannot be had.
std::optional<std::string> editLine();
