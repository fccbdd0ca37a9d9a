#include "platform/platform.h"

#include <cfenv>
#include <cstdint>
#if defined(_MSC_VER)
#include <float.h>  // _controlfp_s
#endif

namespace platform {

void setFloatingPointEnvironment() {
    std::fesetround(FE_TONEAREST);
    // The x87 unit's precision control, bits 8 and 9 of its control word, set
    // to 3: the 64-bit significand. The exception masks in the same word stay.
    // Each compiler reaches the word its own way. The Microsoft compiler
    // keeps every floating value of an x64 build in SSE registers, and its
    // run-time library refuses a precision there: only its 32-bit build sets
    // one.
#if defined(_MSC_VER) && defined(_M_IX86)
    unsigned int control = 0;
    _controlfp_s(&control, _PC_64, _MCW_PC);
#elif defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    std::uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | 0x0300);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace platform
