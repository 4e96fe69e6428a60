# Caches and address look-ups, GPIO groups and the interrupt controller.
fwprog_test(test_cache test_cache.cpp)
fwprog_test(test_gpio test_gpio.cpp)
