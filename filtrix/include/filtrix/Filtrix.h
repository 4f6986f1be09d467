// Filtrix: pixel operations over caller-owned buffers, look-up tables and
// histograms, and the volume-reconstruction engine. C interface.
#pragma once

#include <stdint.h>

#if defined(FILTRIX_BUILDING)
#define FILTRIX_API __attribute__((visibility("default")))
#else
#define FILTRIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- pixel operations, look-up tables and histograms ---- */

/* ---- volume reconstruction ---- */

#ifdef __cplusplus
}
#endif
