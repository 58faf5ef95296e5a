# Scan control on the real capture library replaying generated recordings (waits skipped by a fixed clock).
orbilista_unit_test(test_scan_control SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_scan_control.cpp
    LINKS orbilista_capture orbilista_tsgen)
add_dependencies(test_scan_control DVBCore)
# The XMLTV document against libxml2's text writer (a reference in tests/support), on hand-made guides and on the
# demo scans of both formats.
orbilista_unit_test(test_xmltv_bytes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_xmltv_bytes.cpp
    LINKS orbilista_capture orbilista_tsgen LibXml2::LibXml2)
add_dependencies(test_xmltv_bytes DVBCore)
