# Cross toolchain for the firmware: bare-metal ARMv7-A with VFPv3-D16, hard float.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_OBJCOPY arm-none-eabi-objcopy CACHE FILEPATH "objcopy for the firmware")

# The compiler check would try to link a hosted program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(FWPROG_ARCH_FLAGS "-march=armv7-a+fp -mfloat-abi=hard -marm -ffp-contract=off")
set(CMAKE_C_FLAGS_INIT "${FWPROG_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${FWPROG_ARCH_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "${FWPROG_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${FWPROG_ARCH_FLAGS} --specs=nano.specs -nostartfiles")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
