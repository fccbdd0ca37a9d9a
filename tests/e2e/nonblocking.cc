// Starts a program with some of its descriptors left non-blocking, as a
// parent may leave a pipe that it shares:
//
//   nonblocking FD PROGRAM [ARG...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: nonblocking FD PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    const int fd = std::atoi(argv[1]);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        std::perror("fcntl");
        return 2;
    }
    execvp(argv[2], argv + 2);
    std::perror(argv[2]);
    return 127;
}
