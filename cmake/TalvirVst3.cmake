# The VST3 bundle Talvir.vst3: the VST3 boundary (vst3/) over the same instrument and editor.
# The VST3 interface headers are Debian's (package dpf-source, the C headers it calls
# travesty), used where they are installed.
find_path(TALVIR_VST3_INCLUDE_DIR travesty/factory.h PATHS /usr/share/dpf/distrho/src
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TALVIR_VST3_INCLUDE_DIR)
    message(FATAL_ERROR "VST3 headers not found: install Debian's dpf-source (scripts/install-deps.sh)")
endif()

# The bundle's folder for this platform's binary.
if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(TALVIR_VST3_ARCH x86_64-win)
    else()
        set(TALVIR_VST3_ARCH x86-win)
    endif()
    set(TALVIR_VST3_SUFFIX .vst3)
else()
    set(TALVIR_VST3_ARCH x86_64-linux)
    set(TALVIR_VST3_SUFFIX .so)
endif()
set(TALVIR_VST3_BUNDLE ${CMAKE_BINARY_DIR}/Talvir.vst3)

# The class's identity, shared by the plug-in and the moduleinfo.json writer.
add_library(talvir_vst3_identity STATIC ${PROJECT_SOURCE_DIR}/vst3/vst3_identity.cpp)

talvir_glob(TALVIR_VST3_SOURCES vst3)
list(REMOVE_ITEM TALVIR_VST3_SOURCES ${PROJECT_SOURCE_DIR}/vst3/vst3_identity.cpp)
add_library(talvir_vst3 MODULE ${TALVIR_VST3_SOURCES})
target_include_directories(talvir_vst3 SYSTEM PRIVATE ${TALVIR_VST3_INCLUDE_DIR})
set_target_properties(talvir_vst3 PROPERTIES OUTPUT_NAME Talvir PREFIX "" SUFFIX ${TALVIR_VST3_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${TALVIR_VST3_BUNDLE}/Contents/${TALVIR_VST3_ARCH})
# Only the factory and the module's load entries are exported.
if(WIN32)
    target_sources(talvir_vst3 PRIVATE cmake/talvir_vst3.def)
    target_link_options(talvir_vst3 PRIVATE -static-libgcc -static-libstdc++ -static)
else()
    set_target_properties(talvir_vst3 PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/talvir_vst3.map)
    target_link_options(talvir_vst3 PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/talvir_vst3.map -Wl,--no-undefined)
endif()
target_link_libraries(talvir_vst3 PRIVATE talvir_vst3_identity
    "$<LINK_GROUP:RESCAN,talvir_core,talvir_editor,talvir_toolkit>" ${CMAKE_DL_LIBS})

# moduleinfo.json, written at build time from the class's identity by a small program. A cross
# build makes that program with this machine's own compiler, so that it runs here (it needs
# only the identity table and the version header).
set(TALVIR_VST3_MODULEINFO ${TALVIR_VST3_BUNDLE}/Contents/Resources/moduleinfo.json)
set(TALVIR_VST3_WRITER_SOURCES ${PROJECT_SOURCE_DIR}/vst3/moduleinfo/moduleinfo_writer.cpp
    ${PROJECT_SOURCE_DIR}/vst3/vst3_identity.cpp)
if(CMAKE_CROSSCOMPILING)
    find_program(TALVIR_NATIVE_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(TALVIR_VST3_WRITER ${CMAKE_BINARY_DIR}/native/talvir-vst3-moduleinfo)
    add_custom_command(OUTPUT ${TALVIR_VST3_WRITER}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/native
        COMMAND ${TALVIR_NATIVE_CXX} -std=c++17 -I${PROJECT_SOURCE_DIR}
            -I${PROJECT_BINARY_DIR}/generated ${TALVIR_VST3_WRITER_SOURCES} -o ${TALVIR_VST3_WRITER}
        DEPENDS ${TALVIR_VST3_WRITER_SOURCES} ${PROJECT_SOURCE_DIR}/vst3/vst3_identity.h
        COMMENT "Building the moduleinfo.json writer for this machine"
        VERBATIM)
    set(TALVIR_VST3_WRITER_DEPENDS ${TALVIR_VST3_WRITER})
else()
    add_executable(talvir-vst3-moduleinfo ${PROJECT_SOURCE_DIR}/vst3/moduleinfo/moduleinfo_writer.cpp)
    target_link_libraries(talvir-vst3-moduleinfo PRIVATE talvir_vst3_identity)
    set(TALVIR_VST3_WRITER $<TARGET_FILE:talvir-vst3-moduleinfo>)
    set(TALVIR_VST3_WRITER_DEPENDS talvir-vst3-moduleinfo)
endif()
add_custom_command(OUTPUT ${TALVIR_VST3_MODULEINFO}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TALVIR_VST3_BUNDLE}/Contents/Resources
    COMMAND ${TALVIR_VST3_WRITER} ${TALVIR_VST3_MODULEINFO}
    DEPENDS ${TALVIR_VST3_WRITER_DEPENDS}
    COMMENT "Writing moduleinfo.json of Talvir.vst3"
    VERBATIM)
add_custom_target(talvir_vst3_moduleinfo DEPENDS ${TALVIR_VST3_MODULEINFO})
add_dependencies(talvir_vst3 talvir_vst3_moduleinfo)
