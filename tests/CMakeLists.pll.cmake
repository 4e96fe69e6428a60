# PLLs, clock domains and PLL programming, on the real image and the clock block model.
fwprog_test(test_pll test_pll_clocks.cpp test_pll_program.cpp)
