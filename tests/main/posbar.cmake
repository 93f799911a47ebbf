# The position readout of the main window (a pure function).
ostrevin_test(tst_position_readout
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_position_readout.cpp ${CMAKE_SOURCE_DIR}/src/main/PositionReadout.cpp
  LIBS Qt6::Core)
target_include_directories(tst_position_readout PRIVATE ${CMAKE_SOURCE_DIR}/src/main)
