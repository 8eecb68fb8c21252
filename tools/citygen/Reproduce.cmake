# Runs citygen twice into fresh folders and compares both results with the committed files.
# Called by CTest: cmake -DCITYGEN=<exe> -DRESOURCES=<resources dir> -DWORK=<scratch dir> -P Reproduce.cmake
set(SEED 1) # the seed the committed city was made with (README.md)
set(FILES Scenes/GameScene_1.scene Nav/GameScene_1.navmesh)

file(REMOVE_RECURSE ${WORK})
foreach(run first second)
    execute_process(COMMAND ${CITYGEN} --seed ${SEED} --out ${WORK}/${run}
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "citygen failed (${status}):\n${output}")
    endif()
    foreach(file ${FILES})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}/${file} ${RESOURCES}/${file}
                        RESULT_VARIABLE differs)
        if(NOT differs EQUAL 0)
            message(FATAL_ERROR "the ${run} run's ${file} differs from the committed one; "
                                "rebuild with: citygen --seed ${SEED} (tools/citygen/README.md)")
        endif()
    endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "citygen rebuilt ${FILES} byte for byte, twice")
