# The public key a build accepts live updates signed with, as a Windows
# PUBLICKEYBLOB turned into a header. A release build names its key's blob
# with PHONARO_UPDATE_PUBLIC_KEY; any other build makes a key pair with
# OpenSSL once per build folder, and its tests sign with the private half
# (generated/account/update_test_private_key.h, a PRIVATEKEYBLOB).
set(PHONARO_UPDATE_PUBLIC_KEY "" CACHE FILEPATH "PUBLICKEYBLOB of the key live updates must be signed with")

function(phonaro_update_key_header out_header)
  set(_dir ${CMAKE_BINARY_DIR}/update_key)
  set(_public ${PHONARO_UPDATE_PUBLIC_KEY})
  if(NOT _public)
    set(_public ${_dir}/update_key.public.blob)
    set(_private ${_dir}/update_key.private.blob)
    if(NOT EXISTS ${_public} OR NOT EXISTS ${_private})
      find_program(PHONARO_OPENSSL openssl REQUIRED)
      file(MAKE_DIRECTORY ${_dir})
      execute_process(COMMAND ${PHONARO_OPENSSL} genrsa -out ${_dir}/update_key.pem 2048
                      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "openssl could not make the live-update key")
      endif()
      execute_process(COMMAND ${PHONARO_OPENSSL} rsa -in ${_dir}/update_key.pem -outform MSBLOB -out ${_private}
                      RESULT_VARIABLE _rc1 OUTPUT_QUIET ERROR_QUIET)
      execute_process(COMMAND ${PHONARO_OPENSSL} rsa -in ${_dir}/update_key.pem -pubout -outform MSBLOB -out ${_public}
                      RESULT_VARIABLE _rc2 OUTPUT_QUIET ERROR_QUIET)
      if(NOT _rc1 EQUAL 0 OR NOT _rc2 EQUAL 0)
        message(FATAL_ERROR "openssl could not write the live-update key's blobs")
      endif()
    endif()
    file(READ ${_private} _private_hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _private_bytes "${_private_hex}")
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/account/update_test_private_key.h CONTENT
         "// Made by the build: the private half of a test build's update key, for its tests only.\n#pragma once\nstatic const unsigned char kUpdateTestPrivateKeyBlob[] = {${_private_bytes}};\n")
  endif()
  file(READ ${_public} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  set(_header ${CMAKE_BINARY_DIR}/generated/account/update_public_key.h)
  file(CONFIGURE OUTPUT ${_header} CONTENT
       "// Made by the build: the key live updates must be signed with.\n#pragma once\nstatic const unsigned char kUpdatePublicKeyBlob[] = {${_bytes}};\n")
  set(${out_header} ${_header} PARENT_SCOPE)
endfunction()
