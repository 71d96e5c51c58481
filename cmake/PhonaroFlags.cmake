# Compiler settings shared by every target of the project.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Numeric results must not depend on whether the compiler fuses a multiply
# and an add; the signal-processing code is checked bit for bit.
add_compile_options(-Wall -Wextra -ffp-contract=off
                    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)

if(WIN32)
  # Vista is the oldest system whose headers declare every interface used
  # (Core Audio among them); older systems are handled at run time.
  add_compile_definitions(_WIN32_WINNT=0x0600 WINVER=0x0600 NOMINMAX STRICT)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The i686 compiler defaults to x87 arithmetic; SSE2 gives the same
    # float results as the x86_64 build.
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
endif()

option(PHONARO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PHONARO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(PHONARO_FUZZ "Link the fuzz targets with libFuzzer (clang only)" OFF)
if(PHONARO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
