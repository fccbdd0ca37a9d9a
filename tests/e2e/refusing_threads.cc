// A stand-in for pthread_create() as a process at its limit of processes or
// of address space finds it, preloaded into the program (LD_PRELOAD): no
// thread is ever started, and each refusal writes the line "refused" to
// standard error, so that a test sees the program asked.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the header's names are
// reserved ones
extern "C" int pthread_create(pthread_t* /*thread*/, const pthread_attr_t* /*attributes*/,
                              void* (* /*start*/)(void*), void* /*argument*/) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, "refused\n", 8);
    return EAGAIN;
}
