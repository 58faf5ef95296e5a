# Scan control on the real capture library replaying generated recordings (waits skipped by a fixed clock).
orbilista_unit_test(test_scan_control SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_scan_control.cpp
    LINKS orbilista_capture orbilista_tsgen)
add_dependencies(test_scan_control DVBCore)
