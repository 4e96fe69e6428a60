# The flash controller driver: register-level cases against stand-in
# register files, and transfers through the flash path's models.
fwprog_test(test_flash_driver test_flash_driver_units.cpp test_flash_driver_board.cpp)
