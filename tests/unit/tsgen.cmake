# The recording generator's tests: test_tsgen (MediaHighway) and test_tsgen_dplus (Digital+), one binary each.
# Built like every unit test, but discovered with the tool's name as prefix (tsgen.<suite>.<test>), so that
# ctest -R tsgen selects them. test_tsgen_dvbpsi reads the recordings back with libdvbpsi, when it is installed.
set(ORBILISTA_TSGEN_TESTS test_tsgen test_tsgen_dplus)
if(TARGET orbilista_dvbpsi_sections)
    list(APPEND ORBILISTA_TSGEN_TESTS test_tsgen_dvbpsi)
endif()
foreach(tsgen_test ${ORBILISTA_TSGEN_TESTS})
    add_executable(${tsgen_test} ${CMAKE_CURRENT_SOURCE_DIR}/${tsgen_test}.cpp)
    target_link_libraries(${tsgen_test} PRIVATE orbilista_tsgen GTest::gtest GTest::gtest_main orbilista_warnings)
    set_target_properties(${tsgen_test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${tsgen_test} PRIVATE ORBILISTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests")
    if(tsgen_test STREQUAL test_tsgen_dvbpsi)
        target_link_libraries(${tsgen_test} PRIVATE orbilista_dvbpsi_sections)
    endif()
    gtest_discover_tests(${tsgen_test} TEST_PREFIX "tsgen." DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endforeach()
