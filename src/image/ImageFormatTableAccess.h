#pragma once
// Connects the image-format table to the settings layer's file format manager
// and background file threads, which know images only as opaque handles.

#include "coretal/SafePtr.h"
#include "settings/ImageFormatAccess.h"

class CImage;

// A handle that shares the image (an empty pointer gives an empty handle).
TRQImageHandle MakeImageHandle(const CSafePtr<CImage>& image);
// The image a handle made by MakeImageHandle holds; empty for an empty handle.
CSafePtr<CImage> ImageFromHandle(const TRQImageHandle& handle);

// Registers the factory through which the settings layer reaches the table.
void ConnectImageFormatTableToSettings();
