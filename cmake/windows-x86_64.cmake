# Cross-compiles Pyramona for 64-bit Windows with Debian's MinGW-w64 (its POSIX threads flavour,
# which has std::thread), linked statically so that pyramona.exe needs no DLL beside it.
# Built test programs run under Wine: CTest starts them through testing/wine.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The same sources give the same pyramona.exe, byte for byte, wherever and whenever they are
# built: the linker writes no time into the PE header (ld leaves it 0, and its checksum then
# depends on the bytes alone).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
