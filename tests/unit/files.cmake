orbilista_unit_test(test_xml_guide_writer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_xml_guide_writer.cpp
    LINKS orbilista_files)
orbilista_unit_test(test_html_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_html_export.cpp LINKS orbilista_files)
orbilista_unit_test(test_csv_export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_csv_export.cpp LINKS orbilista_files)
orbilista_unit_test(test_broadcast_charset SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_broadcast_charset.cpp
    LINKS orbilista_files)
orbilista_unit_test(test_xmltv_writer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_xmltv_writer.cpp
    LINKS orbilista_files LibXml2::LibXml2)
