// Building blocks of the bench's generated DICOM files.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdint>
#include <functional>
#include <string>

namespace qlbench {

// A private element of `group`, block 0x10 (its creator at (group,0010)).
DcmTagKey PrivateTag(std::uint16_t group, std::uint16_t element);

// Puts an element of the given VR (which the dictionary does not know for a
// private element); throws std::runtime_error when it cannot.
void PutWithVr(DcmItem& item, const DcmTagKey& key, DcmEVR vr, const std::string& value);

// A sequence of `items` items, each filled by `fill`: its tag given the VR
// SQ, which the dictionary does not know for a private element. Throws
// std::runtime_error when it cannot be inserted.
void AddSequenceOfItems(DcmItem& item, const DcmTagKey& key, int items, const std::function<void(DcmItem&, int)>& fill);

}  // namespace qlbench
