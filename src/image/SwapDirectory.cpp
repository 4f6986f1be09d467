/*
 * Deletes the swap folder at destruction, swallowing exceptions because a throwing destructor
 * terminates.
 */
#include "image/SwapDirectory.h"

#include "coretal/CheckFileAccess.h"

CSwapDirectory::~CSwapDirectory()
{
    if (deleteOnDestroy && !path.empty()) {
        try {
            RemoveFolderWithFiles(path);
        } catch (...) {
        }
    }
}
