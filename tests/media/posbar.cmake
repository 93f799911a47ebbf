# The position bar: its arithmetic, and the bar on a playing graph.
ostrevin_test(tst_dstrackbar_math
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_dstrackbar_math.cpp
  LIBS ostrevin_media)

# Needs the graph that plays files and the media tests' kit.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/media/FilterGraph.cpp AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/MediaTestKit.cpp)
  ostrevin_test(tst_dstrackbar
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_dstrackbar.cpp
    LIBS ostrevin_media_testkit
    TIMEOUT 120)
endif()
