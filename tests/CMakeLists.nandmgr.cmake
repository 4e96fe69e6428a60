# The NAND flash manager on the real image: page access and marking, the bad
# block table, the image writer.
fwprog_test(test_nand_page test_nand_page.cpp)
fwprog_test(test_nand_bbt test_nand_bbt.cpp)
fwprog_test(test_nand_progblock test_nand_progblock.cpp)
