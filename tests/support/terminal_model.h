// A small terminal for the tests of what the POSIX layer draws: it takes the
// bytes a terminal would be sent and keeps the glyphs it would show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A terminal that understands exactly the sequences the terminal screen
/// may send, and fails the test on any other byte that would drive a real
/// one: a control character, an escape sequence it does not know, or a glyph
/// written past the right edge. Colours change nothing it keeps.
class TerminalModel {
public:
    /// A blank terminal of the size, its cursor at the top-left and visible.
    TerminalModel(int width, int height);

    void take(std::string_view bytes);

    char32_t at(int x, int y) const { return cells_[index(x, y)]; }
    /// The glyphs of row y, trailing blanks removed.
    std::u32string row(int y) const;
    int width() const { return width_; }
    int height() const { return height_; }
    int x() const { return x_; }
    int y() const { return y_; }
    bool visible() const { return visible_; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    std::size_t sequence(std::string_view bytes, std::size_t i);
    void lineFeed();
    std::size_t character(std::string_view bytes, std::size_t i);

    int width_;
    int height_;
    std::vector<char32_t> cells_;
    int bottom_;  // the scrolling region's last row
    int top_ = 0;
    int x_ = 0;
    int y_ = 0;
    bool wrapOwed_ = false;
    bool visible_ = true;
};

}  // namespace platform
