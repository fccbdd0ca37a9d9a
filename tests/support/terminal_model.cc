/*
 * Plays the terminal's side for tests: it reads a stream of output bytes and keeps the character
 * grid, cursor, scrolling region and cursor visibility that result. The byte loop hands escape
 * sequences, line feeds and glyphs to helpers that change this shared state; the two that read
 * bytes return the index where reading resumes. Input outside the small set it knows is reported
 * as a test failure, and reading goes on.
 */
#include "support/terminal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace platform {

TerminalModel::TerminalModel(int width, int height)
    : width_(width),
      height_(height),
      cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), U' '),
      bottom_(height - 1) {}

void TerminalModel::take(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            i = sequence(bytes, i);
        } else if (byte == '\n') {
            lineFeed();
            ++i;
        } else if (byte == '\r') {
            x_ = 0;
            wrapOwed_ = false;
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            ADD_FAILURE() << "control byte " << int{byte} << " reached the terminal";
            ++i;
        } else {
            i = character(bytes, i);
        }
    }
}

std::u32string TerminalModel::row(int y) const {
    std::u32string glyphs(cells_.begin() + static_cast<std::ptrdiff_t>(index(0, y)),
                          cells_.begin() + static_cast<std::ptrdiff_t>(index(0, y + 1)));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
    // and the result is empty.
    glyphs.erase(glyphs.find_last_not_of(U' ') + 1);
    return glyphs;
}

std::size_t TerminalModel::sequence(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        ADD_FAILURE() << "escape without CSI at " << i;
        return i + 1;
    }
    // Bytes below 0x40 are parameters and the first other byte ends the sequence: "12;40H" gives
    // parameters "12;40" and final 'H'.
    std::size_t end = i + 2;
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x40) ++end;
    if (end == bytes.size()) {
        ADD_FAILURE() << "unfinished sequence";
        return end;
    }
    const std::string parameters(bytes.substr(i + 2, end - i - 2));
    const char final = bytes[end];
    int first = 0;
    int second = 0;
    // Numbers that are absent stay 0, so a cursor move without both coordinates fails the range
    // check below.
    std::sscanf(parameters.c_str(), "%d;%d", &first, &second);
    if (final == 'H') {
        y_ = first - 1;
        x_ = second - 1;
        wrapOwed_ = false;
        EXPECT_TRUE(x_ >= 0 && x_ < width_ && y_ >= 0 && y_ < height_) << parameters;
    } else if (final == 'm' || (parameters == "?1036" &&
                                std::string_view("shlr").find(final) != std::string_view::npos)) {
        // Colours, and how Alt is sent (saved, set, put back), change nothing
        // the model keeps. Before the scrolling region, whose final byte is
        // also the putting back's.
    } else if (final == 'r') {
        // Rows arrive counted from 1: "2;24" makes rows 1 to 23 scroll.
        top_ = parameters.empty() ? 0 : first - 1;
        bottom_ = parameters.empty() ? height_ - 1 : second - 1;
        x_ = y_ = 0;
    } else if (parameters.empty() && final == 'J') {
        for (std::size_t c = index(x_, y_); c < cells_.size(); ++c) cells_[c] = U' ';
    } else if (parameters == "?25" && (final == 'l' || final == 'h')) {
        visible_ = final == 'h';
    } else {
        ADD_FAILURE() << "unknown sequence CSI " << parameters << final;
    }
    return end + 1;
}

void TerminalModel::lineFeed() {
    // The tty's output processing makes LF a CR LF.
    x_ = 0;
    wrapOwed_ = false;
    if (y_ != bottom_) {
        y_ = std::min(y_ + 1, height_ - 1);
        return;
    }
    // Going downwards, each row is read before it is overwritten.
    for (int y = top_; y < bottom_; ++y) {
        for (int x = 0; x < width_; ++x) cells_[index(x, y)] = at(x, y + 1);
    }
    for (int x = 0; x < width_; ++x) cells_[index(x, bottom_)] = U' ';
}

std::size_t TerminalModel::character(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits: E2 94 80 has length 3, starts as 2 and ends as
    // U+2500.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    EXPECT_FALSE(wrapOwed_) << "a glyph written past the right edge";
    cells_[index(x_, y_)] = c;
    if (x_ == width_ - 1) {
        // The cursor stays on the last column until a line feed, carriage return or cursor move
        // clears the flag.
        wrapOwed_ = true;
    } else {
        ++x_;
    }
    return i + length;
}

}  // namespace platform
