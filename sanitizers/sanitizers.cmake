# Run-time settings of the sanitizer builds (OSTREVIN_SANITIZE = address or thread).
#
# Every test CTest knows, in every folder, gets the same environment: the options below,
# the suppression files of this folder, and a failure pattern, so that a sanitizer report
# fails the test even when it comes from a child process or from a test whose exit code
# would not show it. `ctest` in the build folder therefore runs the tests as
# `scripts/test --asan` / `--tsan` does.

set(_ostrevin_sanitizers_dir ${CMAKE_CURRENT_LIST_DIR})

# One list per variable; the runtime reads the entries separated by ':'.
set(OSTREVIN_ASAN_OPTIONS
  halt_on_error=1                  # stop at the first report
  detect_leaks=1                   # LeakSanitizer at exit
  fast_unwind_on_malloc=0          # whole allocation stacks through the libraries built without frame pointers
  detect_stack_use_after_return=1
  check_initialization_order=1
  strict_init_order=1
  print_suppressions=0)
set(OSTREVIN_LSAN_OPTIONS
  suppressions=${_ostrevin_sanitizers_dir}/lsan.supp
  print_suppressions=0)
set(OSTREVIN_UBSAN_OPTIONS
  halt_on_error=1
  print_stacktrace=1
  report_error_type=1
  suppressions=${_ostrevin_sanitizers_dir}/ubsan.supp)
set(OSTREVIN_TSAN_OPTIONS
  halt_on_error=1
  # Qt, GLib, GStreamer, its plugins and codecs are not instrumented: what the runtime's
  # interceptors (memcpy, malloc, free, pthread_*) do on their behalf is their own business.
  # This is called_from_lib for every uninstrumented library: their memory accesses through
  # interceptors are ignored and reports raised inside them (their own lock order, their own
  # buffers) are dropped, while their locking still orders our code. Every access made by
  # our code, also inside GStreamer's callbacks, is still checked.
  ignore_noninstrumented_modules=1
  second_deadlock_stack=1
  history_size=4                   # fewer "failed to restore the stack" reports
  die_after_fork=0                 # QProcess and GStreamer's plugin scanner fork, then exec at once
  suppressions=${_ostrevin_sanitizers_dir}/tsan.supp)

# Instrumented code runs slower (ASan about 2x, TSan 5-15x): each test's own time limit is
# multiplied by this, once its folder has set it.
if(OSTREVIN_SANITIZE STREQUAL "thread")
  set(OSTREVIN_SANITIZER_TIMEOUT_FACTOR 4)
else()
  set(OSTREVIN_SANITIZER_TIMEOUT_FACTOR 2)
endif()

# Every sanitizer report contains one of these, whatever process printed it.
set(OSTREVIN_SANITIZER_FAILURE "(Address|Leak|Thread|UndefinedBehavior)Sanitizer" "runtime error: ")

if(OSTREVIN_SANITIZE STREQUAL "thread")
  # Makes GStreamer's own locking visible to ThreadSanitizer (see the file); linked into
  # every executable a test runs.
  add_library(ostrevin_tsan_glib_locks OBJECT ${_ostrevin_sanitizers_dir}/GLibLocksForTsan.cpp)
endif()

# Every add_test() of the tree, in whatever folder and through whatever helper, passes
# through here once this file is included (before the test folders), so each test CTest
# lists gets the sanitizer environment and the failure pattern. scripts/test checks
# that none is missing.
function(add_test)
  _add_test(${ARGV})
  if(ARGV0 STREQUAL "NAME")
    set(test ${ARGV1})
    list(FIND ARGV COMMAND at)
    math(EXPR at "${at} + 1")
    list(GET ARGV ${at} command)
  else()
    set(test ${ARGV0})
    set(command ${ARGV1})
  endif()
  if(OSTREVIN_SANITIZE STREQUAL "thread" AND TARGET ${command})
    target_link_libraries(${command} PRIVATE ostrevin_tsan_glib_locks)
  endif()
  list(JOIN OSTREVIN_ASAN_OPTIONS ":" asan)
  list(JOIN OSTREVIN_LSAN_OPTIONS ":" lsan)
  list(JOIN OSTREVIN_UBSAN_OPTIONS ":" ubsan)
  list(JOIN OSTREVIN_TSAN_OPTIONS ":" tsan)
  # "set:" replaces whatever the shell or a folder's own ENVIRONMENT property gave
  # (ENVIRONMENT_MODIFICATION is applied after ENVIRONMENT), so every test runs with
  # exactly these options.
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=set:${asan}"
    "LSAN_OPTIONS=set:${lsan}"
    "UBSAN_OPTIONS=set:${ubsan}"
    "TSAN_OPTIONS=set:${tsan}"
    # GLib 2.74 carves GObjects, GstCaps, GstBuffers and the like out of its own slab
    # (GSlice), where the sanitizers cannot see single blocks: a leaked element or a
    # buffer used after its release would go unnoticed. Plain malloc makes each one a
    # block of its own; gc-friendly clears freed GLib memory so stale pointers in it
    # do not keep leaked blocks alive.
    "G_SLICE=set:always-malloc"
    "G_DEBUG=set:gc-friendly")
  set_property(TEST ${test} APPEND PROPERTY FAIL_REGULAR_EXPRESSION ${OSTREVIN_SANITIZER_FAILURE})
  set_property(TEST ${test} APPEND PROPERTY LABELS "sanitize-${OSTREVIN_SANITIZE}")
  get_property(scheduled DIRECTORY PROPERTY _OSTREVIN_TIMEOUTS_SCALED SET)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY _OSTREVIN_TIMEOUTS_SCALED TRUE)
    cmake_language(DEFER CALL _ostrevin_scale_timeouts)
  endif()
endfunction()

# Runs at the end of each folder that added tests, after its set_tests_properties calls.
function(_ostrevin_scale_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_property(timeout TEST ${test} PROPERTY TIMEOUT)
    if(timeout)
      math(EXPR timeout "${timeout} * ${OSTREVIN_SANITIZER_TIMEOUT_FACTOR}")
      set_property(TEST ${test} PROPERTY TIMEOUT ${timeout})
    endif()
  endforeach()
endfunction()
