#pragma once
// Checks of what a DICOM file holds, made before the library is handed the
// data: for input on which the library would reserve more memory than the
// file can hold, or would not finish.

#include <cstdint>
#include <string>

#include "image/dicom/DcmLengthCheck.h"

class DcmDataset;
class DcmInputStream;

// False when the file's data set is deflated and one of its elements, items
// or fragments declares more bytes than the rest of the stream can inflate to
// (the library would reserve them before it found the stream's end), or
// when its sequences nest too deep or it holds too many items
// (DeflatedDataSetStructure tells which).
// The meta information is walked as the library reads it: within its group
// length, elements of other groups belong to it too. True for every other
// file, which the library checks itself.
bool DeflatedDataSetFits(const std::string& path);
TDicomStructure DeflatedDataSetStructure(const std::string& path);

// The checks at the start of a file's stream, which is left where it was.
// DEFLATED tells whether the file's data set is deflated, found by the same
// walk over the meta information (DeflatedDataSetFits then decides on the
// file as a whole). STRUCTURE is what CheckDicomStreamStructure
// (DcmLengthCheck.h) finds in the meta information and, unless deflated, in
// the data set, read in the transfer syntax the meta information names (or
// that the library guesses from the data set's first bytes, where it names
// none the library knows). False when the stream cannot be read and set back.
bool CheckDicomStreamStart(DcmInputStream& stream, bool& deflated, TDicomStructure& structure);

// CheckDicomDataSetBytes (DcmLengthCheck.h) on a data set without meta
// information held in memory, in the transfer syntax the library guesses
// from its first bytes when it reads it with EXS_Unknown.
TDicomStructure DicomDataSetBytesStructure(const std::uint8_t* data, std::size_t size);

// For pixel data compressed as JPEG (the processes of the library's JPEG
// decoder): false when a frame's JPEG stream is damaged before its scan, that
// is, when the markers from its start of image do not reach a frame header
// (SOF) before the first scan header, the end of the image, a TEM marker or a
// byte that is no marker. The library's own search for the frame header does
// not end on a TEM marker before it. True for other data sets.
bool DicomJpegFramesHaveHeaders(DcmDataset& data);

// The bytes of the fragments of encapsulated pixel data (after the offset
// table item), as their items declare them, and how many fragments there
// are: the compressed data that hold the picture, without whatever else the
// file holds (other elements, trailing padding). False when the data set has
// no encapsulated pixel data.
bool DicomEncapsulatedFragments(DcmDataset& data, std::uint64_t& bytes, std::uint64_t& fragments);
