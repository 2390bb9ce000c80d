# Cross-building the 32-bit Windows tool on Debian with MinGW-w64 (posix
# threads: GoogleTest needs std::mutex, which the win32 flavour lacks). The
# 32-bit .exe is the one shipped: it starts on 32- and 64-bit Windows alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_STRIP i686-w64-mingw32-strip)
set(CMAKE_OBJDUMP i686-w64-mingw32-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The i686 default computes in the x87 unit, whose 80-bit intermediates round
# differently from the 64-bit doubles of the other builds, and a comparison at
# a tolerance can then go the other way. SSE2 arithmetic gives the same bits
# as x86_64; every CPU that runs a Windows of today has it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# -static: no libstdc++, libgcc or libwinpthread DLLs beside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests run under Wine (a 32-bit or a 64-bit prefix with 32-bit support).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
