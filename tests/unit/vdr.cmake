orbilista_unit_test(test_vdr_data_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_vdr_data_export.cpp
    LINKS orbilista_files)
orbilista_unit_test(test_vdr_data_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_vdr_data_reader.cpp
    LINKS orbilista_files)
orbilista_unit_test(test_vdr2_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_vdr2_export.cpp LINKS orbilista_files)
