/*
 * The programmer's own memory-map rows for the address look-ups: none. The
 * record stays zeroed for the whole run, so only the chip's fixed register
 * windows are mapped and RAM translates to itself.
 */
#include "SivoMmu.h"

extern "C" {

SIVO_MMU_USER_CTRL_s SivoMmuUserCtrl;

}
