// keydump: shows, for each key pressed in the terminal it runs in, the bytes
// the terminal sent and the key the recipe book reads for them, for a report
// about a terminal whose keys the program takes wrongly.
//
// The terminal is put in the program's own key mode, by the program's own
// terminal input: the same settings, and Alt asked for as an Esc before the
// key; it is given back however the dump ends. The bytes are decoded by the
// program's key decoder and the records translated by its console, so each
// line shows what the program would read. Ctrl+C, which the program takes as
// the break, is shown too, and ends the dump. A developer's program beside
// the product: it is neither installed nor packed.
//
//     build/native/tools/keydump/keydump
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include <langinfo.h>

#include "console/keyboard.h"
#include "platform/platform.h"
#include "platform/posix/codec/code_page_437.h"
#include "platform/posix/codec/key_decoder.h"
#include "platform/posix/terminal_input.h"

namespace {

using platform::KEY_EVENT_RECORD;
using platform::KeyDecoder;

// Whether the terminal takes and sends UTF-8, by the locale the environment
// names, as the program decides it; keydump's own locale then goes back to
// the default one, the program's. Called before any other thread starts.
bool localeIsUtf8() {
    // NOLINTBEGIN(concurrency-mt-unsafe): keydump has one thread here
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    std::setlocale(LC_CTYPE, "C");
    // NOLINTEND(concurrency-mt-unsafe)
    return utf8;
}

void show(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The bytes of one read: in hexadecimal, and as they would be written down
// (ESC, ^C for a control byte, a printable character as itself).
std::string bytesLine(std::string_view bytes) {
    std::string numbers;
    std::string written;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        numbers += hex(byte, 2);
        numbers += ' ';
        if (byte == 0x1B) {
            written += "ESC";
        } else if (byte < 0x20 || byte == 0x7F) {
            written += '^';
            written += static_cast<char>(byte ^ 0x40);
        } else if (byte < 0x7F) {
            written += c;
        } else {
            written += "\\x";
            written += hex(byte, 2);
        }
        written += ' ';
    }
    std::string line = "bytes ";
    line += numbers;
    line += "  ";
    line += written;
    line += "\r\n";
    return line;
}

// One key record and the key the program reads for it.
std::string keyLine(const KEY_EVENT_RECORD& event, bool utf8) {
    const KeyCode code = translateKeyEvent(event);
    std::string line = "  key ";
    if (code == NoKey) {
        line += "none (dropped)";
    } else if (code > 0xFF) {
        line += hex(static_cast<unsigned>(code), 4);
        line += " (extended code ";
        line += hex(static_cast<unsigned>(code) >> 8, 2);
        line += ')';
    } else {
        // The character, a code page 437 byte, as the program shows its glyph.
        line += hex(static_cast<unsigned>(code), 2);
        line += " '";
        platform::cp437::appendGlyph(line, static_cast<unsigned char>(code), utf8);
        line += '\'';
    }
    line += "   from virtual key ";
    line += hex(event.wVirtualKeyCode, 2);
    line += ", scan code ";
    line += hex(event.wVirtualScanCode, 2);
    line += ", character ";
    line += hex(static_cast<unsigned char>(event.uChar.AsciiChar), 2);
    line += ", state ";
    line += hex(event.dwControlKeyState, 4);
    line += "\r\n";
    return line;
}

}  // namespace

int main() {
    if (isatty(STDIN_FILENO) != 1) {
        std::fputs("keydump: standard input is no terminal\n", stderr);
        return 2;
    }
    const bool utf8 = localeIsUtf8();
    // The console's translation asks the platform for the layout's
    // characters.
    platform::install(platform::native());
    platform::TerminalInput terminal(STDIN_FILENO, utf8);
    // Without processed input Ctrl+C is a key, to be shown.
    terminal.setMode(0);
    terminal.enter();
    show("keydump: each key's bytes and the key the recipe book reads; Ctrl+C ends.\r\n");

    KeyDecoder decoder(utf8);
    bool ended = false;
    while (!ended) {
        int timeout = -1;
        if (const auto due = decoder.deadline()) {
            const auto rest = *due - platform::TerminalInput::now();
            timeout = static_cast<int>(std::max<KeyDecoder::Time::rep>(rest.count(), 0));
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            decoder.expire(platform::TerminalInput::now());
        } else {
            char bytes[256];
            const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;  // the terminal is gone
            const std::string_view read(bytes, static_cast<std::size_t>(count));
            show(bytesLine(read));
            decoder.feed(read, platform::TerminalInput::now());
        }
        auto& records = decoder.records();
        for (const auto& record : records) {
            const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
            show(keyLine(event, utf8));
            if (event.uChar.AsciiChar == '\x03') ended = true;
        }
        records.clear();
    }
    show("keydump: Ctrl+C, the break: the program ends there.\r\n");
    return 0;
}
