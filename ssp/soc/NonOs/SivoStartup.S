/*
 * Vector area, reset handler and floating-point enable.
 *
 * The host loads the image at 0x100000 and starts it at its first word. The
 * words at 0x40 and 0x50 publish the result record and the command area to
 * the host; the program itself never reads them.
 */
    .syntax unified
    .arm

#define NOP_INSN        0xe320f000
#define MODE_FIQ        0xd1
#define MODE_IRQ        0xd2
#define MODE_SVC        0xd3
#define MODE_ABT        0xd7
#define MODE_UND        0xdb
#define MODE_SYS        0xdf
#define RELEASE_MAGIC   0xA5

/* Offsets of a core's row in the stack table. */
#define STACK_UND       0
#define STACK_ABT       4
#define STACK_IRQ       8
#define STACK_FIQ       12
#define STACK_SVC       16
#define STACK_SYS       20
#define STACK_ROW_SIZE  24

    .section .vectors, "ax"
    .global __vector
__vector:
    b       _SivoResetHandler           /* 0x00 */
    b       Undefined_Addr              /* 0x04 */
    b       SWI_Addr                    /* 0x08 */
    b       Prefetch_Addr               /* 0x0c */
    b       Abort_Addr                  /* 0x10 */
    b       .                           /* 0x14: reserved */
    ldr     pc, IrqHandlerAddr          /* 0x18 */
    ldr     pc, FiqHandlerAddr          /* 0x1c */
    .rept 8
    .word   NOP_INSN                    /* 0x20-0x3c */
    .endr
    .global memfwprog_result_address
memfwprog_result_address:
    .word   __memfwprog_result          /* 0x40 */
    .rept 3
    .word   NOP_INSN
    .endr
    .global memfwprog_command_address
memfwprog_command_address:
    .word   __memfwprog_command         /* 0x50 */
    .rept 3
    .word   NOP_INSN
    .endr

/* 0x60 */
    .global _SivoResetHandler
    .global __SivoProgramStart
    .type   _SivoResetHandler, %function
_SivoResetHandler:
__SivoProgramStart:
    mrc     p15, 0, r4, c0, c0, 5       /* MPIDR: core number in bits 0-1 */
    and     r4, r4, #3
    mov     r0, #STACK_ROW_SIZE
    mul     r0, r4, r0
    ldr     r1, =Core0UndStack
    add     r1, r1, r0                  /* this core's row; only r0-r7 survive FIQ banking */
    mrs     r2, cpsr
    bic     r2, r2, #0xff

    orr     r3, r2, #MODE_FIQ
    msr     cpsr_c, r3
    ldr     sp, [r1, #STACK_FIQ]
    orr     r3, r2, #MODE_IRQ
    msr     cpsr_c, r3
    ldr     sp, [r1, #STACK_IRQ]
    orr     r3, r2, #MODE_ABT
    msr     cpsr_c, r3
    ldr     sp, [r1, #STACK_ABT]
    orr     r3, r2, #MODE_UND
    msr     cpsr_c, r3
    ldr     sp, [r1, #STACK_UND]
    orr     r3, r2, #MODE_SYS
    msr     cpsr_c, r3
    ldr     sp, [r1, #STACK_SYS]
    orr     r3, r2, #MODE_SVC
    msr     cpsr_c, r3
    ldr     sp, [r1, #STACK_SVC]

    bl      init_vfpv3                  /* uses no stack */

    cmp     r4, #0
    beq     ContinueCore0Init

    /* Other cores wait for the release flag, then leave through the word at address 0. */
    .global Core1Waiting
Core1Waiting:
    ldr     r1, =_SivoReleaseOtherCoreFlag
1:  ldr     r2, [r1]
    cmp     r2, #RELEASE_MAGIC
    bne     1b
    mov     r2, #0
    ldr     r2, [r2]
    bx      r2

    .global ContinueCore0Init
ContinueCore0Init:
    ldr     r0, BSS_START
    ldr     r1, BSS_END
    add     r1, r1, #3
    bic     r1, r1, #3                  /* end rounded up to a whole word */
    mov     r2, #0
    mov     r3, #0
    mov     r4, #0
    mov     r5, #0
    mov     r6, #0
    mov     r7, #0
    mov     r8, #0
    mov     r9, #0
    mov     r10, #0
    mov     r11, #0

    .global BssZeroInit
BssZeroInit:
    sub     r12, r1, r0
    cmp     r12, #40
    blo     BssZeroInitRemain
    stmia   r0!, {r2-r11}
    b       BssZeroInit

    .global BssZeroInitRemain
BssZeroInitRemain:
    cmp     r0, r1
    strlo   r2, [r0], #4
    blo     BssZeroInitRemain

    .global BssInitDone
BssInitDone:
    b       main
    .size   _SivoResetHandler, . - _SivoResetHandler

/* Full access to coprocessors 10 and 11, then the unit on with flush-to-zero and default NaN. */
    .global init_vfpv3
    .type   init_vfpv3, %function
init_vfpv3:
    mrc     p15, 0, r0, c1, c0, 2
    orr     r0, r0, #0x00F00000
    mcr     p15, 0, r0, c1, c0, 2
    mov     r0, #0
    mcr     p15, 0, r0, c7, c5, 4       /* instruction synchronisation barrier */
    mov     r0, #0x40000000
    vmsr    fpexc, r0
    mov     r0, #0x03000000
    vmsr    fpscr, r0
    bx      lr
    .size   init_vfpv3, . - init_vfpv3

/* Exception handlers: a breakpoint each; none returns. */
    .global Undefined_Addr
    .global SWI_Addr
    .global Prefetch_Addr
    .global Abort_Addr
    .global IRQ_Addr
    .global FIQ_Addr
Undefined_Addr:
    bkpt    #0
SWI_Addr:
    bkpt    #0
Prefetch_Addr:
    bkpt    #0
Abort_Addr:
    bkpt    #0
IRQ_Addr:
    bkpt    #0
FIQ_Addr:
    bkpt    #0

    .global stop
stop:
    .rept 12
    bkpt    #0
    .endr

    .balign 4
IrqHandlerAddr:
    .word   IRQ_Addr
FiqHandlerAddr:
    .word   FIQ_Addr

    .global BSS_START
    .global BSS_END
BSS_START:
    .word   __bss_start
BSS_END:
    .word   __bss_end

/*
 * Stack tops per core, in the order Und, Abt, Irq, Fiq, Svc, Sys. Only core 0
 * uses its stacks; the rows of the other cores point at the same ends because
 * those cores touch no stack before they leave the image.
 */
    .global Core0UndStack
    .global Core0AbtStack
    .global Core0IrqStack
    .global Core0FiqStack
    .global Core0SvcStack
    .global Core0SysStack
Core0UndStack:  .word __und_stack_end
Core0AbtStack:  .word __abt_stack_end
Core0IrqStack:  .word __irq_stack_end
Core0FiqStack:  .word __fiq_stack_end
Core0SvcStack:  .word __svc_stack_end
Core0SysStack:  .word __sys_stack_end
    .rept 3
    .word __und_stack_end, __abt_stack_end, __irq_stack_end
    .word __fiq_stack_end, __svc_stack_end, __sys_stack_end
    .endr

    .ltorg
