# The carried-image generator and the image directory check of the build.
#
#   cmake -DGENERATOR=... -DSOURCE_DIR=... -DWORK_DIR=... -P fwimages_gen.cmake
#
# 1. An image whose bytes change while its size and modification time stay the
#    same must change the generated file, or the build keeps the old bytes.
# 2. A build given an image directory that does not exist must stop.
# 3. The image table is eighteen consecutive words, the begin words then the
#    end words, with the ROM pair before the DSP pair.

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

# The table as the assembler lays it out: symbol offsets within its section.
execute_process(COMMAND arm-none-eabi-as -o ${WORK_DIR}/first.o ${WORK_DIR}/first.S
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the generated file does not assemble:\n${err}")
endif()
execute_process(COMMAND arm-none-eabi-nm -n ${WORK_DIR}/first.o
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on the generated object")
endif()
set(offset 0)
foreach(edge begin end)
    foreach(name bst bld pba sys rom dsp lnx dtb rfs)
        math(EXPR expected "${offset}" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX MATCH "([0-9a-f]+) [A-Za-z] ${edge}_${name}_image\n" line "${symbols}")
        if(NOT line)
            message(FATAL_ERROR "${edge}_${name}_image is missing from the image table")
        endif()
        math(EXPR at "0x${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
        if(NOT at EQUAL expected)
            message(FATAL_ERROR "${edge}_${name}_image at ${at}, expected ${expected}:\n${symbols}")
        endif()
        math(EXPR offset "${offset} + 4")
    endforeach()
endforeach()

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
