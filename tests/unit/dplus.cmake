# The Digital+ scan path: CRC-32, the section filter and the Digital+ decoder.
foreach(test test_crc32 test_section_filter test_dplus_decoder)
    orbilista_unit_test(${test} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp LINKS orbilista_epg)
endforeach()
