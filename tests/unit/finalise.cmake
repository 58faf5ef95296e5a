orbilista_unit_test(test_guide_finalisation SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_guide_finalisation.cpp
    LINKS orbilista_epg)
# The finalised guide through the guide writer and back through the guide reader.
orbilista_unit_test(test_guide_round_trip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_guide_round_trip.cpp
    LINKS orbilista_files)
