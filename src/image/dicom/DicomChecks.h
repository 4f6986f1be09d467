#pragma once
// Checks of what a DICOM file holds, made before the library is handed the
// data: for input on which the library would reserve more memory than the
// file can hold, or would not finish.

#include <string>

class DcmDataset;

// False when the file's data set is deflated and one of its elements, items
// or fragments declares more bytes than the rest of the stream can inflate to
// (the library would reserve them before it found the stream's end). True for
// every other file, which the library checks itself.
bool DeflatedDataSetFits(const std::string& path);

// For pixel data compressed as JPEG (the processes of the library's JPEG
// decoder): false when a frame's JPEG stream is damaged before its scan, that
// is, when the markers from its start of image do not reach a frame header
// (SOF) before the first scan header, the end of the image, a TEM marker or a
// byte that is no marker. The library's own search for the frame header does
// not end on a TEM marker before it. True for other data sets.
bool DicomJpegFramesHaveHeaders(DcmDataset& data);
