# The test programs that run longest, with their seconds in a run of the
# whole suite on an idle machine, per build. CTest starts the costliest tests
# first when it runs tests side by side; a fresh checkout has no record of
# earlier runs, so without these figures it starts them in the order they
# are declared, and a long test declared late keeps one core busy after the
# others are done. On two cores this matters most: the window tests share
# a few display lanes (scripts/display-lane) beside the other tests, and a
# long one started last holds its lane after the rest are done, so every
# long test is named here, with or without a lane or lock. Tests that run alone (RUN_SERIAL) are left out: they wait until
# nothing else runs whatever their cost. Only the order matters.
set(_PHONARO_HOST_TEST_COSTS
  dsp_fft_orders 118
  dsp_fft_test 76
  base_tsan_test 56
  voice_signal_test 54
  base_test 44
  kernel_model_test 31
  p2p_core_test 22
  dsp_core_test 14
  ilbc_test 12
  voice_pass_filter_designs 12
  codecs_test 8
  )
set(_PHONARO_WIN_TEST_COSTS
  app_main_window_test 164
  account_window_test 133
  kernel_model_test 132
  app_crash_test 100
  voice_signal_test 100
  p2p_peer_test 81
  contacts_windows_test 74
  base_test 74
  dsp_fft_orders 74
  p2p_core_test 65
  app_journeys_test 60
  options_win_test 55
  net_socket_test 54
  app_startup_test 53
  calls_test 35
  kernel_e2e_test 34
  dsp_fft_test 32
  afx_windows_test 31
  net_name_test 29
  test_env_server_test 30
  p2p_link_test 21
  mainwnd_windows_test 20
  dialogs_window_test 19
  ui_test 19
  base_windows_test 16
  pages_test 13
  app_shell_windows_test 12
  desktopapi_server_test 11
  skin_windows_test 10
  p2p_transport_test 10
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
