/*
 * Fixed-width types shared by the firmware and the host programs.
 * Every multi-byte value in memory and on flash is little-endian.
 */
#ifndef SIVO_TYPES_H
#define SIVO_TYPES_H

#include <stdint.h>
#include <stddef.h>

typedef uint8_t  UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef int8_t   INT8;
typedef int16_t  INT16;
typedef int32_t  INT32;

#ifdef __cplusplus
#define SIVO_EXTERN_C_BEGIN extern "C" {
#define SIVO_EXTERN_C_END   }
#else
#define SIVO_EXTERN_C_BEGIN
#define SIVO_EXTERN_C_END
#endif

/* Sizes of records whose layout the host or the flash relies on. */
#define SIVO_STATIC_ASSERT(cond, msg) static_assert(cond, msg)

#endif
