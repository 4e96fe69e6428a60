# The carried images, in partition order. Each name is a file <name>.fw in
# the image directory, a region between __BEGIN_<NAME>_IMAGE__ and
# __END_<NAME>_IMAGE__ in the loadable image, and a begin_<name>_image /
# end_<name>_image pair in the image table; the generator (gen_fwimages.cmake)
# and the configure steps take the names from here.
set(FWPROG_IMAGE_NAMES bst bld pba sys dsp rom lnx dtb rfs)

# "bst.fw bld.fw ...", for messages and cache descriptions.
list(TRANSFORM FWPROG_IMAGE_NAMES APPEND ".fw" OUTPUT_VARIABLE FWPROG_IMAGE_FILES)
list(JOIN FWPROG_IMAGE_FILES " " FWPROG_IMAGE_FILES)
