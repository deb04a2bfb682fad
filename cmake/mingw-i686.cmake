# Cross build of the 32-bit Windows library with Debian's mingw-w64 compilers (POSIX threads
# variant, everything linked statically).
set(TALVIR_MINGW_TRIPLE i686-w64-mingw32)
# SSE2 arithmetic as in the 64-bit builds: no x87 excess precision.
set(TALVIR_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
