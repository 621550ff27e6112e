#include "X86Features.h"

#include <cpuid.h>

#include <cstdint>
#include <cstring>

namespace pyramona {
namespace {

constexpr unsigned kOsXsave = 1U << 27;     // cpuid 1, ecx: the system has enabled xgetbv
constexpr unsigned kAvx2 = 1U << 5;         // cpuid 7.0, ebx
constexpr unsigned kAvx512F = 1U << 16;     // cpuid 7.0, ebx
constexpr unsigned kAvx512Ifma = 1U << 21;  // cpuid 7.0, ebx
constexpr unsigned kAvxVnni = 1U << 4;      // cpuid 7.1, eax
// XCR0: the SSE and AVX halves, the mask registers, the upper halves of zmm0–15, and
// zmm16–31: all five must be saved for a thread's 512-bit state to survive a switch.
constexpr std::uint64_t kZmmState = 0x2 | 0x4 | 0x20 | 0x40 | 0x80;

std::uint64_t ExtendedControlRegister0() {
    unsigned low = 0;
    unsigned high = 0;
    // xgetbv, spelt out: the intrinsic would need -mxsave for this file.
    asm(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

TX86Features ThisProcessorsX86Features() {
    TX86Features features{};
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const unsigned highestLeaf = __get_cpuid_max(0, nullptr);
    __cpuid(0, eax, ebx, ecx, edx);
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    features.FIntel = std::memcmp(vendor, "GenuineIntel", 12) == 0;
    if (highestLeaf < 7) {
        return features;
    }
    __cpuid(1, eax, ebx, ecx, edx);
    const bool osXsave = (ecx & kOsXsave) != 0;
    features.FZmmStateSaved = osXsave && (ExtendedControlRegister0() & kZmmState) == kZmmState;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kAvx512Path = kAvx2 | kAvx512F | kAvx512Ifma;
    features.FAvx512Ifma = (ebx & kAvx512Path) == kAvx512Path;
    const unsigned highestSubleaf = eax;
    if (highestSubleaf >= 1) {
        __cpuid_count(7, 1, eax, ebx, ecx, edx);
        features.FAvxVnni = (eax & kAvxVnni) != 0;
    }
    return features;
}

bool RunsTheAvx512Path(const TX86Features& features) {
    return features.FAvx512Ifma && features.FZmmStateSaved;
}

bool LowersItsClockFor512BitVectors(const TX86Features& features) {
    return features.FIntel && !features.FAvxVnni;
}

}  // namespace pyramona
