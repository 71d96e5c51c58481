# The key phrases of the stored passwords are settings of the build; a
# release build sets its own. Changing one makes the passwords stored
# under the old phrase unreadable.
set(PHONARO_ACCOUNT_KEY_PHRASE "Zq7#mP2!vL9%xR4&tK8*wN" CACHE STRING
    "Key phrase of the stored account password")
set(PHONARO_PROXY_KEY_PHRASE "Hf3%Yb6*Jc1^Gd5+Ue0=" CACHE STRING
    "Key phrase of the stored proxy password")
foreach(_phrase ACCOUNT PROXY)
  string(REPLACE "\\" "\\\\" _literal "${PHONARO_${_phrase}_KEY_PHRASE}")
  string(REPLACE "\"" "\\\"" _literal "${_literal}")
  set(PHONARO_${_phrase}_KEY_PHRASE_C "${_literal}")
endforeach()
configure_file(keyphrases.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/base/keyphrases.h @ONLY)
target_include_directories(base PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
