# The carried-image generator and the image directory check of the build.
#
#   cmake -DGENERATOR=... -DSOURCE_DIR=... -DWORK_DIR=... -P fwimages_gen.cmake
#
# 1. An image whose bytes change while its size and modification time stay the
#    same must change the generated file, or the build keeps the old bytes.
# 2. A build given an image directory that does not exist must stop.
# 3. The image table is eighteen consecutive words, the begin words then the
#    end words, with the ROM pair before the DSP pair.
# 4. A region is at least the header and one page: the image writer programs a
#    whole page from the payload's start, so a file with no payload (or shorter
#    than a header) is followed by one page of zeros up to its end symbol.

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

# Regions of files with no payload, next to one with a payload of 3000 - 256
# bytes: file bytes, then zeros to the end symbol and 256 bytes beyond.
string(REPEAT "P" 256 bytes)
file(WRITE ${WORK_DIR}/images/pba.fw "${bytes}")
string(REPEAT "B" 100 bytes)
file(WRITE ${WORK_DIR}/images/bld.fw "${bytes}")
generate("S" ${WORK_DIR}/short.S)
execute_process(COMMAND arm-none-eabi-as -o ${WORK_DIR}/short.o ${WORK_DIR}/short.S
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the generated file does not assemble:\n${err}")
endif()
execute_process(COMMAND arm-none-eabi-nm -n ${WORK_DIR}/short.o OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
execute_process(COMMAND arm-none-eabi-objcopy -O binary -j .fwdata ${WORK_DIR}/short.o ${WORK_DIR}/short.bin
                RESULT_VARIABLE rc2)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "nm or objcopy failed on the generated object")
endif()
foreach(case "PBA;256" "BLD;100")
    list(GET case 0 NAME)
    list(GET case 1 size)
    foreach(edge BEGIN END)
        string(REGEX MATCH "([0-9a-f]+) [A-Za-z] __${edge}_${NAME}_IMAGE__\n" line "${symbols}")
        if(NOT line)
            message(FATAL_ERROR "__${edge}_${NAME}_IMAGE__ is missing:\n${symbols}")
        endif()
        math(EXPR ${edge} "0x${CMAKE_MATCH_1}")
    endforeach()
    math(EXPR region "${END} - ${BEGIN}")
    if(NOT region EQUAL 2304)
        message(FATAL_ERROR "a ${size}-byte file got a region of ${region} bytes, not the header and one page (2304)")
    endif()
    math(EXPR fill_at "${BEGIN} + ${size}")
    math(EXPR fill_len "${END} + 256 - ${fill_at}")
    file(READ ${WORK_DIR}/short.bin fill OFFSET ${fill_at} LIMIT ${fill_len} HEX)
    string(REGEX REPLACE "0" "" nonzero "${fill}")
    string(LENGTH "${fill}" fill_digits)
    math(EXPR want_digits "2 * ${fill_len}")
    if(NOT fill_digits EQUAL want_digits OR NOT nonzero STREQUAL "")
        message(FATAL_ERROR "the fill after the ${size}-byte file is not ${fill_len} zero bytes")
    endif()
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
