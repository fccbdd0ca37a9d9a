// Read before every source of the strict-posix build, which shows the system's
// POSIX.1-2008 interfaces alone (no _GNU_SOURCE) to check that each file asks
// for whatever more it uses. libc++ 14 calls pthread_cond_clockwait wherever
// the C library is glibc 2.30 or later, but glibc declares that function only
// for _GNU_SOURCE: here the call becomes POSIX.1-2008's timed wait. Nothing
// but a preprocessor name stands here, so that each source still sets its
// feature test macros before the first system header. The build is compiled
// and linked, never run.
#define pthread_cond_clockwait(cond, mutex, clock, abstime) \
    pthread_cond_timedwait(cond, mutex, abstime)
