orbilista_unit_test(test_tree_rules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_tree_rules.cpp LINKS orbilista_views)
orbilista_unit_test(test_list_rules SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_list_rules.cpp LINKS orbilista_views)
orbilista_unit_test(test_pane_sizes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_pane_sizes.cpp LINKS orbilista_views)
orbilista_unit_test(test_locale_views SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_locale_views.cpp LINKS orbilista_views)
