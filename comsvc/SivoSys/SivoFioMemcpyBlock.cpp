/*
 * The five block copies of the flash bounce buffer, in assembly so that the
 * access widths are exactly these: on the aligned side one eight-word LDM or
 * STM per 32-byte block, on the caller's side only accesses of the caller's
 * own alignment (words, halfwords or bytes), least significant part first.
 *
 * Each takes the word-aligned side first: (dst, src, len) for the copies into
 * the aligned buffer, (src, dst, len) for the copies out of it. Only whole
 * 32-byte blocks are copied; a shorter remainder is left alone.
 */
#include "SivoFio.h"

#define FIO_COPY_BEGIN(name)                                    \
    "    .pushsection .text." #name ",\"ax\",%progbits\n"           \
    "    .global " #name "\n"                                   \
    "    .type " #name ", %function\n"                          \
    "    .arm\n"                                                \
    "    .p2align 2\n"                                          \
    #name ":\n"                                                 \
    "    push    {r4-r11}\n"                                    \
    "    lsrs    r2, r2, #5\n"                                  \
    "    beq     .L" #name "_Stop\n"                            \
    ".L" #name "_Octcopy:\n"

#define FIO_COPY_END(name)                                      \
    "    subs    r2, r2, #1\n"                                  \
    "    bne     .L" #name "_Octcopy\n"                         \
    ".L" #name "_Stop:\n"                                       \
    "    pop     {r4-r11}\n"                                    \
    "    bx      lr\n"                                          \
    "    .size " #name ", . - " #name "\n"                      \
    "    .popsection\n"

/* r0 aligned destination, r1 word-aligned source. */
__asm__(
    FIO_COPY_BEGIN(SivoMemcpy_32to32)
    "    ldmia   r1!, {r3-r10}\n"
    "    stmia   r0!, {r3-r10}\n"
    FIO_COPY_END(SivoMemcpy_32to32)
);

/* r0 aligned destination, r1 halfword-aligned source: two halfwords make a word. */
__asm__(
    FIO_COPY_BEGIN(SivoMemcpy_16to32)
    "    .irp    w, r3, r4, r5, r6, r7, r8, r9, r10\n"
    "    ldrh    \\w, [r1], #2\n"
    "    ldrh    ip, [r1], #2\n"
    "    orr     \\w, \\w, ip, lsl #16\n"
    "    .endr\n"
    "    stmia   r0!, {r3-r10}\n"
    FIO_COPY_END(SivoMemcpy_16to32)
);

/* r0 aligned destination, r1 source at any address: four bytes make a word. */
__asm__(
    FIO_COPY_BEGIN(SivoMemcpy_8to32)
    "    .irp    w, r3, r4, r5, r6, r7, r8, r9, r10\n"
    "    ldrb    \\w, [r1], #1\n"
    "    ldrb    ip, [r1], #1\n"
    "    orr     \\w, \\w, ip, lsl #8\n"
    "    ldrb    ip, [r1], #1\n"
    "    orr     \\w, \\w, ip, lsl #16\n"
    "    ldrb    ip, [r1], #1\n"
    "    orr     \\w, \\w, ip, lsl #24\n"
    "    .endr\n"
    "    stmia   r0!, {r3-r10}\n"
    FIO_COPY_END(SivoMemcpy_8to32)
);

/* r0 aligned source, r1 halfword-aligned destination: low half of each word first. */
__asm__(
    FIO_COPY_BEGIN(SivoMemcpy_32to16)
    "    ldmia   r0!, {r3-r10}\n"
    "    .irp    w, r3, r4, r5, r6, r7, r8, r9, r10\n"
    "    strh    \\w, [r1], #2\n"
    "    lsr     \\w, \\w, #16\n"
    "    strh    \\w, [r1], #2\n"
    "    .endr\n"
    FIO_COPY_END(SivoMemcpy_32to16)
);

/* r0 aligned source, r1 destination at any address: least significant byte first. */
__asm__(
    FIO_COPY_BEGIN(SivoMemcpy_32to8)
    "    ldmia   r0!, {r3-r10}\n"
    "    .irp    w, r3, r4, r5, r6, r7, r8, r9, r10\n"
    "    strb    \\w, [r1], #1\n"
    "    lsr     \\w, \\w, #8\n"
    "    strb    \\w, [r1], #1\n"
    "    lsr     \\w, \\w, #8\n"
    "    strb    \\w, [r1], #1\n"
    "    lsr     \\w, \\w, #8\n"
    "    strb    \\w, [r1], #1\n"
    "    .endr\n"
    FIO_COPY_END(SivoMemcpy_32to8)
);
