# The carried-image generator and the image directory check of the build.
#
#   cmake -DGENERATOR=... -DSOURCE_DIR=... -DWORK_DIR=... -P fwimages_gen.cmake
#
# 1. An image whose bytes change while its size and modification time stay the
#    same must change the generated file, or the build keeps the old bytes.
# 2. A build given an image directory that does not exist must stop.

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/images)

function(generate fill output)
    string(REPEAT "${fill}" 3000 bytes)
    file(WRITE ${WORK_DIR}/images/sys.fw "${bytes}")
    execute_process(COMMAND touch -d "2026-01-01 00:00:00" ${WORK_DIR}/images/sys.fw
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "touch failed")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DIMAGES_DIR=${WORK_DIR}/images -DOUTPUT=${output}
                            -P ${GENERATOR}
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "generator failed:\n${err}")
    endif()
endfunction()

generate("A" ${WORK_DIR}/first.S)
generate("B" ${WORK_DIR}/second.S)
file(READ ${WORK_DIR}/first.S first)
file(READ ${WORK_DIR}/second.S second)
if(first STREQUAL second)
    message(FATAL_ERROR "changed image bytes left the generated file unchanged")
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
            -DFWPROG_IMAGES_DIR=${WORK_DIR}/no-such-dir
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
    message(FATAL_ERROR "a missing image directory was accepted")
endif()
string(FIND "${err}" "FWPROG_IMAGES_DIR" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the error does not name FWPROG_IMAGES_DIR:\n${err}")
endif()

message(STATUS "carried-image generation holds")
