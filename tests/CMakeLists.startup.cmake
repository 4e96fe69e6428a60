# The carried-image generator: rebuilds on changed image bytes, refuses a
# missing image directory.
add_test(NAME CarriedImageGeneration COMMAND ${CMAKE_COMMAND}
    -DGENERATOR=${CMAKE_SOURCE_DIR}/ssp/fwprog/gen_fwimages.cmake
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/fwimages_gen
    -P ${CMAKE_CURRENT_SOURCE_DIR}/fwimages_gen.cmake)
