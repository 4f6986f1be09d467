// How the process's allocator treats the large blocks pictures live in.
//
// The viewer allocates and frees pictures of several megabytes all the time
// (every opened image, thumbnail, view and slot). By default the C library
// moves its thresholds with whatever size was freed last: one opening then
// takes its pictures fresh from the system, page by page, and hands them
// back at the end, while the next reuses the heap, and a worker thread's
// heap is shrunk and grown again around every picture. Fresh pages cost a
// fault each, which on a virtual machine can make the same work several
// times slower. With fixed thresholds, blocks up to 32 MB come from the heap
// and freed memory stays there for the next picture, up to 1 GB at the top
// of a heap; larger blocks (volumes) still come from and go back to the
// system directly.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void KeepFreedPictureMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}
