# The CLAP plug-in Talvir.clap: the CLAP boundary (clap/) over the same instrument and editor.
# The CLAP headers are Debian's (package dpf-source, CLAP 1.1.1), used where they are installed.
find_path(TALVIR_CLAP_INCLUDE_DIR clap/entry.h PATHS /usr/share/dpf/distrho/src
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TALVIR_CLAP_INCLUDE_DIR)
    message(FATAL_ERROR "CLAP headers not found: install Debian's dpf-source (scripts/install-deps.sh)")
endif()

# talvir_add_clap_adapter(target): our host's CLAP adapter, for every program that loads
# plug-ins through CPluginHost (tools/talvir-host/plugin_host.cpp), with the programs of the
# session state that it shares with the VST3 adapter.
function(talvir_add_clap_adapter target)
    file(GLOB sources ${PROJECT_SOURCE_DIR}/tools/talvir-host/clap_adapter*.cpp)
    talvir_platform_filter(sources)
    target_sources(${target} PRIVATE ${sources}
        ${PROJECT_SOURCE_DIR}/tools/talvir-host/session_programs.cpp)
    target_include_directories(${target} SYSTEM PRIVATE ${TALVIR_CLAP_INCLUDE_DIR})
endfunction()

talvir_glob(TALVIR_CLAP_SOURCES clap)
add_library(talvir_clap SHARED ${TALVIR_CLAP_SOURCES})
target_include_directories(talvir_clap SYSTEM PRIVATE ${TALVIR_CLAP_INCLUDE_DIR})
set_target_properties(talvir_clap PROPERTIES OUTPUT_NAME Talvir PREFIX "" SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Only clap_entry is exported (a version script, on Windows a module-definition file).
if(WIN32)
    target_sources(talvir_clap PRIVATE cmake/talvir_clap.def)
    # Its import library must not take the VST 2 library's name.
    set_target_properties(talvir_clap PROPERTIES ARCHIVE_OUTPUT_NAME TalvirClap)
    target_link_options(talvir_clap PRIVATE -static-libgcc -static-libstdc++ -static)
else()
    set_target_properties(talvir_clap PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/talvir_clap.map)
    target_link_options(talvir_clap PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/talvir_clap.map -Wl,--no-undefined)
endif()
target_link_libraries(talvir_clap PRIVATE
    "$<LINK_GROUP:RESCAN,talvir_core,talvir_editor,talvir_toolkit>" ${CMAKE_DL_LIBS})

# talvir_add_plugin_loader(target): our host's loader (CPluginHost) with everything it hands
# plug-ins to: the platform's library loader, the CLAP and VST3 adapters (the VST3 interface
# headers sit beside the CLAP ones) and, on Linux, the LV2 adapter with lilv. For every program
# that loads plug-ins through tools/talvir-host/plugin_host.cpp.
function(talvir_add_plugin_loader target)
    file(GLOB sources ${PROJECT_SOURCE_DIR}/tools/talvir-host/library_loader_*.cpp
        ${PROJECT_SOURCE_DIR}/tools/talvir-host/lv2_adapter_*.cpp
        ${PROJECT_SOURCE_DIR}/tools/talvir-host/vst3_*.cpp)
    talvir_platform_filter(sources)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/talvir-host/plugin_host.cpp
        ${sources})
    talvir_add_clap_adapter(${target})
    if(NOT WIN32)
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
        find_package(X11 REQUIRED)
        target_link_libraries(${target} PRIVATE PkgConfig::LILV X11::X11)
    endif()
endfunction()
