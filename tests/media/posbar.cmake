# The position bar: its arithmetic, and the bar on a playing graph.
ostrevin_test(tst_dstrackbar_math
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_dstrackbar_math.cpp
  LIBS ostrevin_media)
