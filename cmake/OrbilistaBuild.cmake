# Shared compile settings: the warnings of our own code (errors with ORBILISTA_WERROR), sanitizers on request.
add_library(orbilista_warnings INTERFACE)
target_compile_options(orbilista_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor>
    $<$<CXX_COMPILER_ID:MSVC>:/W4>
    # GCC 12 reports false overlaps in std::string appends at -O2 (its bug 105329).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
# Errors only when asked (the presets, `make` and CI do): a packager's build with another compiler or other flags
# must not fail on a warning that compiler invents.
if(ORBILISTA_WERROR)
    target_compile_options(orbilista_warnings INTERFACE
        $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>
        $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()

if(ORBILISTA_SANITIZE AND ORBILISTA_TSAN)
    message(FATAL_ERROR "ORBILISTA_SANITIZE and ORBILISTA_TSAN exclude each other: use two build folders")
endif()

if(ORBILISTA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# ThreadSanitizer: what the capture thread and the main thread share. Everything we build is instrumented (the
# capture library too, since its thread calls into the scan); Qt is not, so only builds without the window.
if(ORBILISTA_TSAN)
    if(ORBILISTA_GUI)
        message(FATAL_ERROR "ORBILISTA_TSAN needs -DORBILISTA_GUI=OFF: the Qt libraries are not instrumented")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# orbilista_module(<target> <sources...> LINKS <libs...>): one static library per folder.
function(orbilista_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE orbilista_warnings)
endfunction()

# orbilista_gzip(<source> <output> <comment>): a build rule that compresses source into output with gzip -9n (no
# name or time stamp inside, so that the same file always gives the same bytes), as Debian keeps its documents.
function(orbilista_gzip source output comment)
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
        DEPENDS ${source}
        COMMENT "${comment}" VERBATIM)
endfunction()

# orbilista_unit_test(<name> SOURCES <files...> LINKS <libs...>): one GoogleTest binary per module.
function(orbilista_unit_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock orbilista_warnings)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE ORBILISTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests"
        ORBILISTA_PROGRAM_DIR="${ORBILISTA_PROGRAM_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()
