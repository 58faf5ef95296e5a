orbilista_unit_test(test_mhw_decoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_mhw_decoder.cpp LINKS orbilista_epg)
