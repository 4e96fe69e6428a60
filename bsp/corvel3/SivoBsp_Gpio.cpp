/*
 * The board's pin table: for each pin group the multiplexer planes, then
 * direction, mask, level, pull enable, pull direction and the two pad drive
 * strength words. Bit n of a word belongs to pin group * 32 + n.
 *
 * Function 1: pins 0-4, 27-30, 32-45 (UART0 on 39/40), 48-49, 91-112.
 * Function 2: pins 15-18, 55-86 (NAND, SD, SDIO), 88.
 * Plain GPIO: the rest; pin 54 becomes NAND_WP when the NAND is brought up.
 */
#include "SivoGpio.h"

extern "C" {

SIVO_GPIO_PIN_GROUP_CONFIG_s GpioPinGrpConfig = {{
    /* Function low, middle, high; Direction; Mask; State; PullEnable; PullSelect; DS0, DS1 */
    {{0x7800001fU, 0x00078000U, 0x00000000U}, 0x07b84500U, 0xffffffffU, 0x00084400U,
     0x00002000U, 0x00000000U, {0xffffffffU, 0x00000000U}},
    {{0x00033fffU, 0xff800000U, 0x00000000U}, 0x003cc000U, 0xffffffffU, 0x00000000U,
     0x00000000U, 0x00000000U, {0xffffffffU, 0x0000001cU}},
    {{0xf8000000U, 0x017fffffU, 0x00000000U}, 0x06800000U, 0xffffffffU, 0x00000000U,
     0x00000000U, 0x00000000U, {0xffffffffU, 0x00000000U}},
    {{0x0001ffffU, 0x00000000U, 0x00000000U}, 0x00020000U, 0xffffffffU, 0x00000000U,
     0x00000000U, 0x00000000U, {0xffffffffU, 0x00000000U}},
}};

}
