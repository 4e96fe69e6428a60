# NAND bring-up and partition layout, the partition table and meta record,
# and partition erase, on the real image.
fwprog_test(test_nand_layout test_nand_layout.cpp)
fwprog_test(test_nand_ptb test_nand_ptb.cpp)
fwprog_test(test_erase_part test_erase_part.cpp)
