# The program's WAVE resources, generated at build time (res/sounds).
#
#   phonaro_sound_resources(<target>)
#     Adds the generated resource script with every WAVE resource to a
#     Windows executable (the program, and tests that load the sounds).

set(PHONARO_SOUNDS_DIR ${CMAKE_BINARY_DIR}/res/sounds)
set(_phonaro_sound_ids 180 181 182 183 184 185 718 832 834 835 836 873 874 875 945 1035)
set(_phonaro_sound_files ${PHONARO_SOUNDS_DIR}/sounds.rc)
foreach(id ${_phonaro_sound_ids})
  list(APPEND _phonaro_sound_files ${PHONARO_SOUNDS_DIR}/sound${id}.wav)
endforeach()
find_program(PHONARO_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT PHONARO_PYTHON3)
  find_program(PHONARO_PYTHON3 NAMES python3 REQUIRED)
endif()
add_custom_command(
  OUTPUT ${_phonaro_sound_files}
  COMMAND ${PHONARO_PYTHON3} ${PROJECT_SOURCE_DIR}/res/sounds/make_sounds.py ${PHONARO_SOUNDS_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/res/sounds/make_sounds.py
  COMMENT "Writing the WAVE resources")
add_custom_target(phonaro_sounds DEPENDS ${_phonaro_sound_files})

function(phonaro_sound_resources target)
  if(NOT WIN32)
    return()
  endif()
  target_sources(${target} PRIVATE ${PHONARO_SOUNDS_DIR}/sounds.rc)
  add_dependencies(${target} phonaro_sounds)
endfunction()
