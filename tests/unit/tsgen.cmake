# The recording generator's tests. Built like every unit test, but discovered with the tool's name as prefix
# (tsgen.<suite>.<test>), so that ctest -R tsgen selects them.
add_executable(test_tsgen ${CMAKE_CURRENT_SOURCE_DIR}/test_tsgen.cpp)
target_link_libraries(test_tsgen PRIVATE orbilista_tsgen GTest::gtest GTest::gtest_main orbilista_warnings)
set_target_properties(test_tsgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(test_tsgen PRIVATE ORBILISTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests")
gtest_discover_tests(test_tsgen TEST_PREFIX "tsgen." DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The Digital+ half: its own binary, discovered under the same prefix.
add_executable(test_tsgen_dplus ${CMAKE_CURRENT_SOURCE_DIR}/test_tsgen_dplus.cpp)
target_link_libraries(test_tsgen_dplus PRIVATE orbilista_tsgen GTest::gtest GTest::gtest_main orbilista_warnings)
set_target_properties(test_tsgen_dplus PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_compile_definitions(test_tsgen_dplus PRIVATE ORBILISTA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}/tests")
gtest_discover_tests(test_tsgen_dplus TEST_PREFIX "tsgen." DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
