# The flash path models (flash I/O + NAND controller, flash DMA, I2S) driven
# from the host, and boardsim's NAND options.
add_executable(test_flash_models test_flash_models.cpp)
target_link_libraries(test_flash_models PRIVATE board GTest::gtest_main)
target_compile_options(test_flash_models PRIVATE -Wall -Wextra)
gtest_discover_tests(test_flash_models)

fwprog_test(test_boardsim_nand test_boardsim_nand.cpp)
