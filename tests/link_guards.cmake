# Links small objects against the firmware's linker script, the way the
# firmware is linked (sections collected), and checks that the link fails,
# with its message, when the memory map overflows into the result area or
# when a global would need a constructor; that a plain object links; and that
# a C-linkage function and global nothing refers to stay in the image, since
# the tests reach the firmware's functions by name.
#
#   cmake -DLINKER_SCRIPT=... -DWORK_DIR=... -P link_guards.cmake

set(ARCH -march=armv7-a+fp -mfloat-abi=hard -marm)
set(SECTIONS -ffunction-sections -fdata-sections -Wl,--gc-sections)
file(MAKE_DIRECTORY ${WORK_DIR})

# Symbols the linker script and start-up expect from the real image.
set(COMMON "
    .section .vectors, \"ax\"
    .global __vector
__vector: b .
    .section .fwdata, \"a\"
    .word 0
")

function(try_link name source expect_fail expect_message)
    set(src ${WORK_DIR}/${name}${source})
    set(out ${WORK_DIR}/${name}.elf)
    if(source STREQUAL ".S")
        file(WRITE ${src} "${COMMON}${${name}_BODY}")
    else()
        file(WRITE ${WORK_DIR}/${name}_common.S "${COMMON}")
        file(WRITE ${src} "${${name}_BODY}")
        set(extra ${WORK_DIR}/${name}_common.S)
    endif()
    execute_process(
        COMMAND arm-none-eabi-g++ ${ARCH} -std=gnu++20 -fno-exceptions -fno-rtti -O2 -nostartfiles
                ${SECTIONS} --specs=nano.specs -T${LINKER_SCRIPT} ${src} ${extra} -o ${out}
        RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
    if(expect_fail)
        if(rc EQUAL 0)
            message(FATAL_ERROR "${name}: the link succeeded but must fail")
        endif()
        string(FIND "${stderr}" "${expect_message}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${name}: the link failed without '${expect_message}':\n${stderr}")
        endif()
    elseif(NOT rc EQUAL 0)
        message(FATAL_ERROR "${name}: the link must succeed:\n${stderr}")
    endif()
endfunction()

set(fits_BODY "
    .bss
    .space 0x100000
")
try_link(fits ".S" FALSE "")

# 20 MiB of zeroed data pushes the stacks past 0x14f0000.
set(overflow_BODY "
    .bss
    .space 0x1400000
")
try_link(overflow ".S" TRUE "reach the result area at 0x14f0000")

# A global whose initialiser runs at start-up.
set(ctor_BODY "
int ReadCounter();
int Counter = ReadCounter();
int ReadCounter() { return *(volatile int *)0x1000; }
")
try_link(ctor ".cpp" TRUE "needs a constructor")

set(unreached_BODY "
extern \"C\" int SivoGuard_Unreached(int Value) { return Value * 3 + 1; }
extern \"C\" int SivoGuard_Counter;
int SivoGuard_Counter;
extern \"C\" const int SivoGuard_Table[4] = {1, 2, 3, 4};
")
try_link(unreached ".cpp" FALSE "")
execute_process(COMMAND arm-none-eabi-nm ${WORK_DIR}/unreached.elf
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on unreached.elf")
endif()
foreach(name SivoGuard_Unreached SivoGuard_Counter SivoGuard_Table)
    if(NOT symbols MATCHES " ${name}\n")
        message(FATAL_ERROR "${name}: a C-linkage symbol nothing refers to was collected")
    endif()
endforeach()

message(STATUS "link guards hold")
