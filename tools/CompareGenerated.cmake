# Runs a generator into a scratch folder and compares what it wrote with the committed files.
# cmake -DGENERATOR=<exe> -DARGS=<extra args> -DOUT=<scratch> -DCOMMITTED=<folder> -DFILES=<a;b;...>
#       -DREBUILD=<how to rebuild> -P CompareGenerated.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} ${ARGS} --out ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} failed (${status}):\n${output}")
endif()
foreach(file ${FILES})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${file} ${COMMITTED}/${file} RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${file} differs from the committed one; rebuild with: ${REBUILD}")
    endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
list(LENGTH FILES count)
message(STATUS "${count} files rebuilt byte for byte")
