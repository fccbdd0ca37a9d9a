// The block floor of the Windows build, which the whole-program benchmark
// runs under wine beside recipe-book.exe: reads all of standard input, then
// streams the expected output to standard output, both in 64 KiB blocks with
// ReadFile and WriteFile, the calls the program's own reads and gathered
// writes make.
//
//   floor-win.exe EXPECTED
#include <cstddef>

#include <windows.h>

namespace {

constexpr ::DWORD Block = 1 << 16;

char block[Block];

bool writeAll(HANDLE out, const char* bytes, ::DWORD length) {
    while (length > 0) {
        ::DWORD written = 0;
        if (!::WriteFile(out, bytes, length, &written, nullptr) || written == 0) return false;
        bytes += written;
        length -= written;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::DWORD count = 0;
    while (::ReadFile(in, block, Block, &count, nullptr) && count > 0) {
    }
    const HANDLE expected = ::CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (expected == INVALID_HANDLE_VALUE) return 1;
    bool ok = true;
    while (ok && ::ReadFile(expected, block, Block, &count, nullptr) && count > 0) {
        ok = writeAll(out, block, count);
    }
    ::CloseHandle(expected);
    return ok ? 0 : 1;
}
