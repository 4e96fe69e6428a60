/*
 * Memory map of the loadable image and of the RAM beyond it.
 *
 * Fixed for the host: the load address 0x100000, the result area at
 * 0x14f0000, the command area at 0x1500000 and the top at 0x1510000. Every
 * other address follows from the section sizes and alignments below.
 */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(__vector)

SVC_STACK_SIZE = 32K;
IRQ_STACK_SIZE = 256;
FIQ_STACK_SIZE = 256;
UND_STACK_SIZE = 256;
ABT_STACK_SIZE = 256;
SYS_STACK_SIZE = 32K;

/*
 * The image is linked with --gc-sections, each function and object in a
 * section of its own. The tests, like a debugger, call the firmware's
 * functions and read its globals by their C names from the ELF, and many of
 * those are not reached from the start-up path (or not yet). So every
 * section of the firmware's own objects whose symbol has C linkage is kept:
 * its section is named .text.<name>, .rodata.<name>, .data.<name> or
 * .bss.<name> with a name that does not start with "_Z". What the collector
 * may drop is what nothing can name from outside: unreferenced C++-linkage
 * helpers (mangled "_Z" names, anonymous namespaces) and the unused parts of
 * the C library (objects taken from archives are never kept by this rule).
 * The start-up code and vectors, the image table and the carried images are
 * kept by name below.
 */
SECTIONS
{
    . = 0x100000;
    __BEGIN_FIRMWARE_IMAGE__ = .;

    .text : {
        KEEP(*(.vectors))
        KEEP(EXCLUDE_FILE(*.a:) *(.text .text.[!_]* .text._[!Z]*))
        *(.text .text.*)
        KEEP(*(.rodata.fwimages))
        KEEP(EXCLUDE_FILE(*.a:) *(.rodata .rodata.[!_]* .rodata._[!Z]*))
        *(.rodata .rodata.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
    }

    /* Constructors are not run at start-up: a build that needs one must not link. */
    .init_array : {
        __init_array_start = .;
        KEEP(*(.preinit_array .preinit_array.*))
        KEEP(*(.init_array .init_array.*))
        KEEP(*(.ctors .ctors.*))
        __init_array_end = .;
    }
    ASSERT(__init_array_end == __init_array_start,
           "fwprog: a global needs a constructor; every global must be constant-initialised")

    .data ALIGN(8) : {
        KEEP(EXCLUDE_FILE(*.a:) *(.data .data.[!_]* .data._[!Z]*))
        *(.data .data.*)
    }

    /* The carried firmware images, each on a 2 KiB boundary with zero fill between. */
    .fwdata ALIGN(2048) : {
        KEEP(*(.fwdata))
        . = ALIGN(2048);
    }
    __END_FIRMWARE_IMAGE__ = .;

    /* The bounce buffer keeps whatever RAM held: not cleared, not in the binary. */
    .bss.noinit (NOLOAD) : ALIGN(512) {
        __noinit_start = .;
        KEEP(*(.bss.noinit))
        __noinit_end = .;
    }

    .bss (NOLOAD) : ALIGN(32) {
        __bss_start = .;
        KEEP(EXCLUDE_FILE(*.a:) *(.bss .bss.[!_]* .bss._[!Z]*))
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }

    .stacks (NOLOAD) : ALIGN(32) {
        __svc_stack_start = .;
        . += SVC_STACK_SIZE;
        __svc_stack_end = .;
        __irq_stack_start = .;
        . += IRQ_STACK_SIZE;
        __irq_stack_end = .;
        __fiq_stack_start = .;
        . += FIQ_STACK_SIZE;
        __fiq_stack_end = .;
        __und_stack_start = .;
        . += UND_STACK_SIZE;
        __und_stack_end = .;
        __abt_stack_start = .;
        . += ABT_STACK_SIZE;
        __abt_stack_end = .;
        __sys_stack_start = .;
        . += SYS_STACK_SIZE;
        __sys_stack_end = .;
    }
    end = __sys_stack_end;
    ASSERT(__sys_stack_end <= 0x14f0000,
           "fwprog: code, carried images, buffers and stacks reach the result area at 0x14f0000")

    .memfwprog 0x14f0000 (NOLOAD) : {
        __memfwprog_result = .;
        . += 0x10000;
        __memfwprog_command = .;
        . += 0x10000;
    }

    /* Cores other than 0 would wait on this word; nothing in the utility writes it. */
    _SivoReleaseOtherCoreFlag = __memfwprog_command - 4;

    /DISCARD/ : {
        *(.ARM.exidx* .ARM.extab* .gnu.linkonce.armexidx.*)
        *(.comment .note .note.*)
    }

    .ARM.attributes 0 : { KEEP(*(.ARM.attributes)) }
}
