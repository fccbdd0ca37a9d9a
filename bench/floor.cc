// The two floors the whole-program benchmark measures the program against.
// Both read all of standard input in 64 KiB blocks and write the given
// output file to standard output:
//
//   floor block EXPECTED   the output in 64 KiB blocks;
//   floor piece EXPECTED   one write per printed piece: each line's text, then
//                          its CR LF, as a program without an output buffer
//                          writes them.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string readFile(const char* path) {
    std::string bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return bytes;
    char block[1 << 16];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
    std::fclose(file);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "block") != 0 && std::strcmp(argv[1], "piece") != 0)) {
        std::fprintf(stderr, "usage: %s block|piece EXPECTED\n", argv[0]);
        return 2;
    }
    const std::string out = readFile(argv[2]);
    char block[1 << 16];
    while (::read(STDIN_FILENO, block, sizeof block) > 0) {
    }
    const std::string_view all(out);
    if (argv[1][0] == 'b') {
        for (std::size_t at = 0; at < all.size(); at += sizeof block) {
            if (!writeAll(all.substr(at, sizeof block))) return 1;
        }
        return 0;
    }
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find("\r\n", at);
        if (end == std::string_view::npos) end = all.size();
        if (end > at && !writeAll(all.substr(at, end - at))) return 1;
        if (end < all.size() && !writeAll("\r\n")) return 1;
        at = end + 2;
    }
    return 0;
}
