/*
 * The system hook the C library links against. Nothing allocates, so the heap
 * hook always fails; snprintf only pulls it in.
 */
#include <errno.h>
#include <stddef.h>

extern "C" void *_sbrk(ptrdiff_t Increment)
{
    (void)Increment;
    errno = ENOMEM;
    return (void *)-1;
}
