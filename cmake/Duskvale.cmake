# Shared settings for every target of the project.

set(DV_ROOT ${CMAKE_SOURCE_DIR})
set(DV_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)

# dv_library(NAME SOURCES... [DEPS ...]): one library per source folder.
function(dv_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(NOT ARG_SOURCES)
        # A folder whose first sources have not landed yet still gives a target to link.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${DV_ROOT})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${DV_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    dv_warnings(${name})
endfunction()

function(dv_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    # GCC 12 takes a string literal plus a std::string for overlapping copies once it inlines
    # them (-O2 and above; GCC bug 105651): a false alarm on plain standard code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(DV_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
