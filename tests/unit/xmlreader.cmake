orbilista_unit_test(test_xml_guide_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_xml_guide_reader.cpp
    LINKS orbilista_files)
