/*
 * The link-time table of carried images: eighteen words, the begin addresses
 * then the end addresses. Both words of an image that is not carried are 0.
 * The ROM pair stands before the DSP pair here, although the DSP partition id
 * (5) is lower than the ROM's (6).
 */
    .section .rodata.fwimages, "a"
    .balign 4

    .global begin_bst_image
    .global begin_bld_image
    .global begin_pba_image
    .global begin_sys_image
    .global begin_rom_image
    .global begin_dsp_image
    .global begin_lnx_image
    .global begin_dtb_image
    .global begin_rfs_image
    .global end_bst_image
    .global end_bld_image
    .global end_pba_image
    .global end_sys_image
    .global end_rom_image
    .global end_dsp_image
    .global end_lnx_image
    .global end_dtb_image
    .global end_rfs_image

begin_bst_image:    .word __BEGIN_BST_IMAGE__
begin_bld_image:    .word __BEGIN_BLD_IMAGE__
begin_pba_image:    .word __BEGIN_PBA_IMAGE__
begin_sys_image:    .word __BEGIN_SYS_IMAGE__
begin_rom_image:    .word __BEGIN_ROM_IMAGE__
begin_dsp_image:    .word __BEGIN_DSP_IMAGE__
begin_lnx_image:    .word __BEGIN_LNX_IMAGE__
begin_dtb_image:    .word __BEGIN_DTB_IMAGE__
begin_rfs_image:    .word __BEGIN_RFS_IMAGE__
end_bst_image:      .word __END_BST_IMAGE__
end_bld_image:      .word __END_BLD_IMAGE__
end_pba_image:      .word __END_PBA_IMAGE__
end_sys_image:      .word __END_SYS_IMAGE__
end_rom_image:      .word __END_ROM_IMAGE__
end_dsp_image:      .word __END_DSP_IMAGE__
end_lnx_image:      .word __END_LNX_IMAGE__
end_dtb_image:      .word __END_DTB_IMAGE__
end_rfs_image:      .word __END_RFS_IMAGE__
