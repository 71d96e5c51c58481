# The test programs that run for minutes, with their rough seconds on a
# loaded machine, per build. CTest starts the costliest tests first when it
# runs tests side by side; a fresh checkout has no record of earlier runs, so
# without these figures it starts them in the order they are declared, and a
# long test declared late keeps one core busy after the others are done.
# Tests that run alone (RUN_SERIAL) are left out: they wait until nothing
# else runs whatever their cost. Only the order matters, not the figures.
set(_PHONARO_HOST_TEST_COSTS
  dsp_fft_orders 650
  p2p_core_test 500
  dsp_fft_test 250
  kernel_model_test 170
  calls_test 160
  base_tsan_test 160
  base_test 140
  voice_signal_test 75
  )
set(_PHONARO_WIN_TEST_COSTS
  afx_windows_test 240
  voice_signal_test 160
  kernel_model_test 150
  p2p_core_test 145
  calls_test 110
  app_crash_test 110
  app_journeys_test 100
  dsp_fft_orders 90
  app_startup_test 90
  p2p_peer_test 80
  base_test 80
  net_socket_test 70
  kernel_e2e_test 55
  skin_windows_test 50
  mainwnd_windows_test 40
  dsp_fft_test 40
  )

# Sets the COST of the test <name> when the table of this build names it.
function(phonaro_apply_test_cost name)
  if(WIN32)
    set(_table ${_PHONARO_WIN_TEST_COSTS})
  else()
    set(_table ${_PHONARO_HOST_TEST_COSTS})
  endif()
  list(FIND _table ${name} _at)
  if(_at GREATER_EQUAL 0)
    math(EXPR _at "${_at} + 1")
    list(GET _table ${_at} _cost)
    set_tests_properties(${name} PROPERTIES COST ${_cost})
  endif()
endfunction()
