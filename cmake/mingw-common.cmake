# Shared part of the mingw-w64 toolchain files: compilers, search paths and the runtime
# libraries linked statically, so that the library needs only the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TALVIR_MINGW_TRIPLE})

set(CMAKE_C_COMPILER ${TALVIR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVIR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVIR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVIR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The voices pick SSE2, AVX2 or AVX-512 lanes when the library loads. Windows keeps its stack
# aligned to 16 bytes only and the compiler cannot realign it for spilled 32- and 64-byte
# vectors: every aligned vector move is assembled as an unaligned one, which costs nothing on
# aligned data and cannot fault on the rest.
set(TALVIR_MINGW_VECTOR_FLAGS "-Wa,-muse-unaligned-vector-move")
set(CMAKE_C_FLAGS_INIT "${TALVIR_MINGW_ARCH_FLAGS} ${TALVIR_MINGW_VECTOR_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TALVIR_MINGW_ARCH_FLAGS} ${TALVIR_MINGW_VECTOR_FLAGS}")
# libgcc, libstdc++ and winpthread go into the binaries themselves.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (64-bit only: our machines run no 32-bit code).
if(TALVIR_MINGW_TRIPLE STREQUAL "x86_64-w64-mingw32")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
endif()
