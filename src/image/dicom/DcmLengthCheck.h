#pragma once
// A check of an encoded data set before the DICOM library reads it: the
// library reserves the memory an element declares before it reads the
// element's bytes, so a short message from a peer could make it reserve
// gigabytes. Every defined length is checked against the bytes that the
// stream (and the item or sequence around the element) still holds.

#include <cstddef>
#include <cstdint>

// True when no element, sequence or item of the encoded data set declares
// more bytes than remain for it. The encoding is the transfer syntax's:
// explicit or implicit VR, little or big endian. Anything else that is wrong
// with the bytes is left to the library's reader.
bool DeclaredDicomLengthsFit(const std::uint8_t* data, std::size_t size, bool explicitVr, bool bigEndian);
