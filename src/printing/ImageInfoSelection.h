#pragma once
// The choice of information items printed with one image: the element
// sel_image_info with one attribute child per item ("1" printed, "0" not),
// kept as text in the record's SelectionXml while the print editor lives.

#include <string>

struct TRQBitmap;

// The key of an item (0 .. 19), empty outside.
std::string ImageInfoKey(int item);
// The untranslated caption of an item in the information list.
std::string ImageInfoCaption(int item);
// A new selection with all twenty items "0".
void ResetImageInfoSelection(TRQBitmap& record);
// Turns one item on or off; other items keep their values and places.
void SetImageInfoSelection(TRQBitmap& record, int item, bool on);
// Whether the item is chosen: its value read as a decimal integer differs
// from 0; a missing item or a value that is no integer counts as not chosen.
bool GetImageInfoSelection(const TRQBitmap& record, int item);
