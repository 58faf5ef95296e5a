orbilista_unit_test(test_xml_guide_writer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_xml_guide_writer.cpp
    LINKS orbilista_files)
