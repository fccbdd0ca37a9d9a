#include "console/line_editor.h"

#include "platform/platform.h"

// For now the line is read through the console's own line input, which
// echoes and edits it; the editor with the program's own editing keys is the
// line editor's coming work.
std::optional<std::string> editLine() {
    std::string line;
    unsigned char byte = 0;
    while (platform::current().fread(&byte, 1, 1) == 1 && byte != '\n') {
        line += static_cast<char>(byte);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}
