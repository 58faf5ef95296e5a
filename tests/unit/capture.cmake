orbilista_unit_test(test_tuning_block SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_tuning_block.cpp LINKS orbilista_capture)

# Loads the real capture library from the program folder, so it has to be built first.
orbilista_unit_test(test_dvbcore_replay SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_dvbcore_replay.cpp
    LINKS orbilista_capture)
add_dependencies(test_dvbcore_replay DVBCore)

# The card source on stand-in devices (no card, no /dev/dvb, no root needed).
foreach(part tuning stream instance)
    orbilista_unit_test(test_dvbcore_card_${part} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_dvbcore_card_${part}.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/test_dvbcore_card_fake.h LINKS orbilista_dvbcore orbilista_capture)
endforeach()
# The real library on this machine's devices: a card type that names no adapter.
orbilista_unit_test(test_dvbcore_card_library SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_dvbcore_card_library.cpp
    LINKS orbilista_capture)
add_dependencies(test_dvbcore_card_library DVBCore)
