# The programmer end to end: whole runs of the real image on the emulated
# board, the flash decoded from the chip's cells.
fwprog_test(test_programmer_run test_programmer_run.cpp)
target_link_libraries(test_programmer_run PRIVATE fwimg)
fwprog_test(test_programmer_admission test_programmer_admission.cpp)
target_link_libraries(test_programmer_admission PRIVATE fwimg)
fwprog_test(test_programmer_faults test_programmer_faults.cpp)
target_link_libraries(test_programmer_faults PRIVATE fwimg)
fwprog_test(test_programmer_kernel test_programmer_kernel.cpp)
target_link_libraries(test_programmer_kernel PRIVATE fwimg)
fwprog_test(test_programmer_boardsim test_programmer_boardsim.cpp)
