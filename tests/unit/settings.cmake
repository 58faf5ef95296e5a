orbilista_unit_test(test_settings_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_settings_file.cpp LINKS orbilista_base)
orbilista_unit_test(test_atomic_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_atomic_file.cpp LINKS orbilista_base)
orbilista_unit_test(test_regular_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_regular_file.cpp LINKS orbilista_base)
orbilista_unit_test(test_locale_facts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_locale_facts.cpp LINKS orbilista_base)
