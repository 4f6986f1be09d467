#pragma once
// Checks of what a DICOM file holds, made before the library is handed the
// data: for input on which the library would reserve more memory than the
// file can hold, or would not finish.

#include <cstdint>
#include <string>

class DcmDataset;
class DcmInputStream;

// False when the file's data set is deflated and one of its elements, items
// or fragments declares more bytes than the rest of the stream can inflate to
// (the library would reserve them before it found the stream's end).
// The meta information is walked as the library reads it: within its group
// length, elements of other groups belong to it too. True for every other
// file, which the library checks itself.
bool DeflatedDataSetFits(const std::string& path);

// The same walk over the meta information at the start of a file's stream,
// which is left where it was: NAMED tells whether the file's data set is
// deflated (DeflatedDataSetFits then decides on the file as a whole; for
// any other file it is true). False when the stream cannot be read and set
// back.
bool DicomStreamNamesDeflatedDataSet(DcmInputStream& stream, bool& named);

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
