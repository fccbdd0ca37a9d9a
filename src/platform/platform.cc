#include "platform/platform.h"

#include <cfenv>

namespace platform {

namespace {
Platform* installed = nullptr;
}  // namespace

Platform& current() {
    return *installed;
}

void install(Platform& platform) {
    installed = &platform;
}

void setFloatingPointEnvironment() {
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    // Precision control is bits 8 and 9 of the x87 control word; 3 selects
    // the 64-bit significand. The exception masks in the same word stay.
    std::uint16_t control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>(control | 0x0300);
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace platform
