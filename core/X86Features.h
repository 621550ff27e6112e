#pragma once
// What an x86-64 processor, and the system it runs under, offer the AVX-512 path, as cpuid and
// xgetbv tell it. Built only where the compiler targets x86-64.

namespace pyramona {

struct TX86Features {
    bool FIntel;          // the vendor is "GenuineIntel"
    bool FAvx512Ifma;     // AVX-512 Foundation and its 52-bit multiply-add (IFMA)
    bool FZmmStateSaved;  // the system saves the 512-bit and mask registers (XCR0)
    bool FAvxVnni;        // AVX-VNNI, in its 256-bit (VEX) form
};

// This processor's features. Any thread; asks the processor each time.
TX86Features ThisProcessorsX86Features();

// True when the AVX-512 path can run: the processor has the instructions and the system saves
// their registers on every switch between threads (without that, a thread's 512-bit registers
// would be lost to another's).
bool RunsTheAvx512Path(const TX86Features& features);

// True for a processor that lowers its clock, and with it that of every other program on its
// core, while it runs 512-bit instructions: Intel's before those that have AVX-VNNI as well as
// AVX-512 (Sapphire Rapids on). That is the rule the GNU C library keeps for its own string
// functions (Prefer_No_AVX512); AMD's processors keep their clock.
bool LowersItsClockFor512BitVectors(const TX86Features& features);

// The AVX-512 path is taken where it runs and costs the rest of the core nothing.
inline bool TakesTheAvx512Path(const TX86Features& features) {
    return RunsTheAvx512Path(features) && !LowersItsClockFor512BitVectors(features);
}

}  // namespace pyramona
