orbilista_unit_test(test_epg_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_epg_store.cpp LINKS orbilista_epg)
orbilista_unit_test(test_epg_dates SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_epg_dates.cpp LINKS orbilista_epg)
orbilista_unit_test(test_zone_times SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_zone_times.cpp LINKS orbilista_epg)
