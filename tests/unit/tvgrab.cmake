orbilista_unit_test(test_tv_grab SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_tv_grab_arguments.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_tv_grab_config.cpp ${CMAKE_CURRENT_SOURCE_DIR}/test_tv_grab_days.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_tv_grab_run.cpp LINKS orbilista_tvgrab)
