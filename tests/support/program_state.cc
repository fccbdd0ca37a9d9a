/*
 * Resets the run state between tests and renders byte strings as short printable text.
 */
#include "support/program_state.h"

#include "platform/run_state.h"

void resetProgramState() {
    resetRunState();
}

std::string shown(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        // Unsigned, so that a high byte shifts to an index from 0 to 15: 0xE9 becomes \xE9.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r') {
            out += "\\r";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b < 32 || b >= 127) {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += ch;
        }
    }
    // The limit counts characters after escaping, so the cut can fall inside an escape.
    return out.size() > 120 ? out.substr(0, 120) + "..." : out;
}
