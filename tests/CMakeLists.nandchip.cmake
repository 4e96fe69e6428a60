add_executable(test_nand_chip test_bch.cpp test_nand_chip.cpp)
target_link_libraries(test_nand_chip PRIVATE board GTest::gtest_main)
gtest_discover_tests(test_nand_chip)
