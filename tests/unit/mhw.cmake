orbilista_unit_test(test_mhw_decoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_mhw_decoder.cpp LINKS orbilista_epg)
orbilista_unit_test(test_mhw_assembler SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_mhw_assembler.cpp LINKS orbilista_epg)
