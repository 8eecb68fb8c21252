# Sanitizer and fuzzing builds. Both apply to every target of the tree (set before any folder is
# added), so code in new folders is covered without being listed anywhere.
#
#   -DDV_SANITIZE=ON   AddressSanitizer and UndefinedBehaviorSanitizer, float-to-int overflow
#                      included; the first finding aborts the program (scripts/sanitize)
#   -DDV_FUZZ=ON       clang only: coverage for libFuzzer on all code, and the programs under
#                      fuzz/ become libFuzzer programs (scripts/fuzz)
#   -DDV_PCH=ON        precompiled headers for every target (dv_precompile_headers below): the
#                      JSON header alone takes about 4 s to parse in each file under the sanitizers

option(DV_SANITIZE "Build everything with ASan and UBSan" OFF)
option(DV_FUZZ "Build the fuzz targets as libFuzzer programs (clang)" OFF)
option(DV_PCH "Precompile the heavy library headers in every target" OFF)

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

# Gives every C++ target of three files or more under `dir` (recursively) a precompiled header of the heavy library
# headers; test programs get GoogleTest's too. Called once, after every folder is added, so
# new folders are covered.
function(dv_precompile_headers dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
            continue()
        endif()
        # A header precompiled for one or two files costs more than it saves.
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
        list(LENGTH sources count)
        if(count LESS 3)
            continue()
        endif()
        target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <string> <vector> <map> <memory>
                                  <functional> <optional>)
        get_target_property(libs ${target} LINK_LIBRARIES)
        if(libs MATCHES "GTest::")
            target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        dv_precompile_headers(${sub})
    endforeach()
endfunction()
