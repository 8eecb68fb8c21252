# Runs atlasgen into a fresh folder and compares the result with the committed atlas.
# Called by CTest: cmake -DATLASGEN=<exe> -DRESOURCES=<resources dir> -DPORTRAITS=<folder> -DWORK=<scratch dir> -P Reproduce.cmake
set(FILES UI/Atlas.json UI/Atlas_image.png)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${ATLASGEN} --out ${WORK}/UI --font ${RESOURCES}/Fonts/NanumGothicBold.ttf --portraits ${PORTRAITS}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "atlasgen failed (${status}):\n${output}")
endif()
foreach(file ${FILES})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${file} ${RESOURCES}/${file}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${file} differs from what atlasgen draws now; rebuild it with: ninja ui_atlas "
                            "(tools/atlasgen/README.md)")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "atlasgen rebuilt ${FILES} byte for byte")
