# Cross build of the 64-bit Windows library with Debian's mingw-w64 compilers (POSIX threads
# variant, everything linked statically).
set(TALVIR_MINGW_TRIPLE x86_64-w64-mingw32)
set(TALVIR_MINGW_ARCH_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
