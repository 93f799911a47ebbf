# Window-level tests: the real main window with real pipelines.
set(window_libs ostrevin_main)
ostrevin_test(tst_main_window FOCUS SOURCES tst_main_window.cpp WindowHarness.h LIBS ${window_libs})
ostrevin_test(tst_settings_window FOCUS SOURCES tst_settings_window.cpp WindowHarness.h LIBS ${window_libs})
ostrevin_test(tst_playback_window FOCUS SOURCES tst_playback_window.cpp WindowHarness.h LIBS ${window_libs})
ostrevin_test(tst_capture FOCUS SOURCES tst_capture.cpp WindowHarness.h LIBS ${window_libs})
