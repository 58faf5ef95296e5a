# The Digital+ scan path: CRC-32, the section filter and the Digital+ decoder.
foreach(test test_crc32 test_section_filter test_dplus_decoder)
    orbilista_unit_test(${test} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${test}.cpp LINKS orbilista_epg)
endforeach()
# The section filter against its plain model, kept in tests/support as the oracle.
orbilista_unit_test(test_section_filter_model
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_section_filter_model.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/../support/UReferenceSectionFilter.cpp
    LINKS orbilista_epg)
target_include_directories(test_section_filter_model PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../support)
