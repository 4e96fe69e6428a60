/*
 * The one stop of a fatal parameter error: a transfer or device that cannot
 * be described is never started; the run ends here and the host sees a hang.
 */
#include "SivoUtility.h"

extern "C" {

void SivoUtility_FatalStop(void)
{
    for (;;) {
        __asm__ volatile("");
    }
}

}
