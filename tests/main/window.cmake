# Window-level tests: the real main window with real pipelines.
set(window_libs ostrevin_main)
ostrevin_test(tst_main_window SOURCES tst_main_window.cpp WindowHarness.h LIBS ${window_libs})
ostrevin_test(tst_settings_window SOURCES tst_settings_window.cpp WindowHarness.h LIBS ${window_libs})
ostrevin_test(tst_playback_window SOURCES tst_playback_window.cpp WindowHarness.h LIBS ${window_libs})
ostrevin_test(tst_capture SOURCES tst_capture.cpp WindowHarness.h LIBS ${window_libs})
