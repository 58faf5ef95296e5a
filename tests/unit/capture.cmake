orbilista_unit_test(test_tuning_block SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_tuning_block.cpp LINKS orbilista_capture)

# Loads the real capture library from the program folder, so it has to be built first.
orbilista_unit_test(test_dvbcore_replay SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_dvbcore_replay.cpp
    LINKS orbilista_capture)
add_dependencies(test_dvbcore_replay DVBCore)
