# Sanitizer and fuzzing builds. Both apply to every target of the tree (set before any folder is
# added), so code in new folders is covered without being listed anywhere.
#
#   -DDV_SANITIZE=ON   AddressSanitizer and UndefinedBehaviorSanitizer, float-to-int overflow
#                      included; the first finding aborts the program (scripts/sanitize)
#   -DDV_FUZZ=ON       clang only: coverage for libFuzzer on all code, and the programs under
#                      fuzz/ become libFuzzer programs (scripts/fuzz)

option(DV_SANITIZE "Build everything with ASan and UBSan" OFF)
option(DV_FUZZ "Build the fuzz targets as libFuzzer programs (clang)" OFF)

if(DV_SANITIZE)
    set(DV_SANITIZERS address,undefined,float-cast-overflow)
    add_compile_options(-fsanitize=${DV_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # clang 14's back end cannot emit the function-type check for coroutines (the routines):
        # "Cannot represent a difference across sections". The check covers calls through
        # mistyped function pointers, which C++ code here does not make.
        add_compile_options(-fno-sanitize=function)
    endif()
    add_link_options(-fsanitize=${DV_SANITIZERS})
endif()

if(DV_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "DV_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
