# talvir_platform_filter(VAR): keeps the files of VAR that belong to the platform being built:
# a file with "win32" in its name is built for Windows only, one with "posix", "x11" or
# "freetype" in its name everywhere else.
function(talvir_platform_filter var)
    set(result ${${var}})
    if(WIN32)
        list(FILTER result EXCLUDE REGEX "/[^/]*(posix|x11|freetype)[^/]*\\.cpp$")
    else()
        list(FILTER result EXCLUDE REGEX "/[^/]*win32[^/]*\\.cpp$")
    endif()
    set(${var} ${result} PARENT_SCOPE)
endfunction()

# talvir_glob(VAR dir...): the .cpp files directly inside each directory, for the platform
# being built (talvir_platform_filter).
function(talvir_glob var)
    set(result)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND result ${found})
    endforeach()
    talvir_platform_filter(result)
    set(${var} ${result} PARENT_SCOPE)
endfunction()

# talvir_add_test_dir(name LIBS lib...): one GoogleTest executable test_<name> from tests/<name>/*.cpp.
function(talvir_add_test_dir name)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
    talvir_glob(sources tests/${name})
    if(NOT sources)
        return()
    endif()
    if(NOT TARGET GTest::gtest)
        find_package(GTest REQUIRED)
    endif()
    add_executable(test_${name} ${sources})
    target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    if(ARG_LABELS)
        set(labels PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(CMAKE_CROSSCOMPILING)
        # One test per program: every start of an emulated program (Wine) costs a second.
        add_test(NAME test_${name} COMMAND test_${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
        if(ARG_LABELS)
            set_tests_properties(test_${name} ${labels})
        endif()
        return()
    endif()
    include(GoogleTest)
    gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} ${labels})
endfunction()
