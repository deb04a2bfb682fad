# Install rules: each plug-in format where hosts look for it under the prefix (/usr/local by
# default, /usr for a system package; the README lists the per-user folders), and our host:
#   lib/vst/Talvir.so   lib/lv2/Talvir.lv2/   lib/clap/Talvir.clap   lib/vst3/Talvir.vst3/
#   bin/talvir-host
# The rules are made at the end of the top-level directory, so that they see every format's
# target wherever it is defined. Windows builds install nothing: the release zip is made by
# scripts/package.sh.
include(GNUInstallDirs)

function(talvir_install_rules)
    if(WIN32)
        return()
    endif()
    install(TARGETS talvir_plugin LIBRARY DESTINATION lib/vst)
    if(TARGET talvir_lv2)
        # Plain permissions (0644) for everything in the bundle, the binary included, as for
        # any other shared object that is loaded rather than run.
        install(DIRECTORY ${CMAKE_BINARY_DIR}/Talvir.lv2 DESTINATION lib/lv2)
    endif()
    if(TARGET talvir_clap)
        install(FILES ${CMAKE_BINARY_DIR}/Talvir.clap DESTINATION lib/clap)
    endif()
    if(TARGET talvir_vst3)
        # The whole bundle, plain permissions as for the LV2 bundle.
        install(DIRECTORY ${CMAKE_BINARY_DIR}/Talvir.vst3 DESTINATION lib/vst3)
    endif()
    if(TARGET talvir-host)
        install(TARGETS talvir-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL talvir_install_rules)
