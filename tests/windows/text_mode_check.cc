// Standard input read up to its first end in one of two ways, and its bytes
// written to standard output as they came, so that the tests can compare the
// two byte for byte:
//
//   text-mode-check.exe fread   the C runtime's fread of one byte at a time,
//                               in the runtime's default text mode;
//   text-mode-check.exe layer   the spans of the Windows platform layer.
//
// Ends with status 0, or 2 for an unknown way.
//
// platform.h comes before <windows.h>, whose constants are macros of the
// same names.
#include "platform/platform.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string_view way = argv[1];
    std::string bytes;
    if (way == "fread") {
        unsigned char read = 0;
        while (std::fread(&read, 1, 1, stdin) == 1) bytes += static_cast<char>(read);
    } else if (way == "layer") {
        for (platform::InputSpan span = platform::native().readSpan(); span.first != span.end;
             span = platform::native().readSpan()) {
            bytes.append(reinterpret_cast<const char*>(span.first),
                         static_cast<std::size_t>(span.end - span.first));
        }
    } else {
        return 2;
    }
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t done = 0; done < bytes.size();) {
        ::DWORD written = 0;
        if (!::WriteFile(out, bytes.data() + done, static_cast<::DWORD>(bytes.size() - done),
                         &written, nullptr) ||
            written == 0) {
            return 1;
        }
        done += written;
    }
    return 0;
}
