orbilista_unit_test(test_guide_finalisation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_guide_finalisation.cpp
    LINKS orbilista_epg)
