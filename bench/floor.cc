// The floors the whole-program benchmark measures the program against, and
// the reader that drains every program's output the same way:
//
//   floor block EXPECTED   reads all of standard input in 64 KiB blocks, then
//                          streams the output file to standard output in
//                          64 KiB blocks;
//   floor piece EXPECTED   the same, but with one write per printed piece:
//                          each line's text, then its CR LF, as a program
//                          without an output buffer writes them;
//   floor drain            reads standard input 64 KiB at a time and does
//                          nothing else.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t Block = std::size_t{1} << 16;

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void drain(int fd) {
    static char block[Block];
    while (::read(fd, block, sizeof block) > 0) {
    }
}

// Writes each line's text and its CR LF as two writes; a line cut by the end
// of a block is carried into the next.
bool writePieces(int fd) {
    static char block[Block];
    std::string carried;
    bool afterCr = false;
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) {
        const std::string_view bytes(block, static_cast<std::size_t>(n));
        std::size_t at = 0;
        if (afterCr) {
            afterCr = false;
            if (bytes[0] == '\n') {
                if (!carried.empty() && !writeAll(carried)) return false;
                carried.clear();
                if (!writeAll("\r\n")) return false;
                at = 1;
            } else {
                carried += '\r';
            }
        }
        for (;;) {
            const std::size_t end = bytes.find("\r\n", at);
            if (end == std::string_view::npos) break;
            carried.append(bytes.substr(at, end - at));
            if (!carried.empty() && !writeAll(carried)) return false;
            carried.clear();
            if (!writeAll("\r\n")) return false;
            at = end + 2;
        }
        std::string_view rest = bytes.substr(at);
        if (!rest.empty() && rest.back() == '\r') {
            afterCr = true;
            rest.remove_suffix(1);
        }
        carried.append(rest);
    }
    if (afterCr) carried += '\r';
    return carried.empty() || writeAll(carried);
}

bool writeBlocks(int fd) {
    static char block[Block];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) {
        if (!writeAll(std::string_view(block, static_cast<std::size_t>(n)))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "drain") == 0) {
        drain(STDIN_FILENO);
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "block") != 0 && std::strcmp(argv[1], "piece") != 0)) {
        std::fprintf(stderr, "usage: %s block|piece EXPECTED | %s drain\n", argv[0], argv[0]);
        return 2;
    }
    const int expected = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    if (expected < 0) return 1;
    drain(STDIN_FILENO);
    const bool ok = argv[1][0] == 'b' ? writeBlocks(expected) : writePieces(expected);
    ::close(expected);
    return ok ? 0 : 1;
}
