#pragma once
// Checks of an encoded data set before the DICOM library reads it.
//
// The library reserves the memory an element declares before it reads the
// element's bytes, so a short message from a peer could make it reserve
// gigabytes: every defined length of a data set held in memory is checked
// against the bytes that the stream (and the item or sequence around the
// element) still holds.
//
// The library's reader calls itself for every sequence and item it meets,
// so a data set whose sequences nest some thousands deep ends the program on
// its stack, and it keeps an object for every item and fragment it reads:
// the nesting and the count of items of every data set are checked before
// the library reads it, from memory or from a file, against limits that no
// real data set reaches.
//
// The library keeps the elements of a data set or item in a list in tag
// order and inserts each element it reads by seeking its place from the
// list's end: an element whose tag is below one read before it in the same
// item costs a walk back over the elements above it, so a data set of
// elements in descending order costs the square of their count (100,000 empty
// elements in 800 KB took minutes). The elements out of order are counted
// per item (the data set's own elements as one) and bounded too.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/ofstd/ofcond.h>

class DcmInputStream;

// Sequences within items of sequences, counted from the data set: more are
// refused.
constexpr int kMaxDicomSequenceNesting = 32;
// Items of sequences and fragments of encapsulated pixel data in one data
// set (its meta information counted with it): more are refused.
constexpr std::uint64_t kMaxDicomItems = 1000000;
// Elements of one item (or of the data set itself) whose tag is below the
// greatest tag before them in it: more are refused. Writers keep their
// elements in order, as the standard asks; a damaged or patched file has an
// element or a private block or two out of place, never dozens. With at most
// this many, each walking back over the item once, reading stays linear.
constexpr unsigned kMaxDicomElementsOutOfOrder = 64;
// The bytes of the values of a deflated data set other than its pixel data:
// more are refused (a few hundred kilobytes may inflate to gigabytes beside
// a tiny picture, which the library would hold in memory whole).
constexpr std::uint64_t kMaxDeflatedOtherBytes = std::uint64_t{64} << 20;

enum class TDicomStructure {
    Fits,          // nothing the checks refuse
    LengthPastEnd, // a length beyond the bytes that remain for it
    TooDeep,       // sequences nested beyond kMaxDicomSequenceNesting
    TooManyItems,  // more than kMaxDicomItems items and fragments
    TooLarge,      // a deflated data set declaring more than kMaxDeflatedOtherBytes besides its pixel data
    OutOfOrder,    // an item with more than kMaxDicomElementsOutOfOrder elements out of tag order
};

// The DICOM library's reading of the two VR bytes of an explicit VR header:
// the VR's kind (a DcmEVR) and whether its length takes four bytes, as the
// library's DcmVR of that name gives them, learnt once for each pair.
struct TDicomVrReading {
    int Evr;
    bool Extended;
};
TDicomVrReading ReadDicomVr(std::uint8_t first, std::uint8_t second);

// The structure of the encoded data set held in memory (a peer's message, a
// queued data set, an inflated deflated one). The encoding is the transfer
// syntax's: explicit or implicit VR, little or big endian. Anything else
// that is wrong with the bytes is left to the library's reader.
TDicomStructure CheckDicomDataSetBytes(const std::uint8_t* data, std::size_t size, bool explicitVr, bool bigEndian);

// CheckDicomDataSetBytes on the SIZE bytes that STREAM still gives (an
// inflated data set), read forward with the values between the headers
// skipped; with TooLarge for values other than the top level's pixel data
// of more than kMaxDeflatedOtherBytes. With a SIZE of UINT64_MAX (not known
// yet) the lengths are not checked: the walk finds the nesting, the items and
// the bulk as far as the stream goes, and stops on what makes no sense.
TDicomStructure CheckDicomInflatedDataSet(DcmInputStream& stream, std::uint64_t size);

// True when CheckDicomDataSetBytes finds nothing to refuse.
bool DeclaredDicomLengthsFit(const std::uint8_t* data, std::size_t size, bool explicitVr, bool bigEndian);

// A part of a stream that CheckDicomStreamStructure walks: from START up to
// END (positions counted from where the stream stands), or from where the
// walk of the part before it ended when that lies further, in the encoding
// given.
struct TDicomStreamPart {
    std::uint64_t start = 0;
    std::uint64_t end = UINT64_MAX;
    bool explicitVr = true;
    bool bigEndian = false;
};

// The nesting and the items of the elements that the library reads from
// STREAM (a file's), part by part (the meta information, then the data set),
// as the library reads them: a value left in the file is skipped unread, an
// item or element that runs past the end of the item or sequence around it
// is read on as the library reads on, and where the bytes stop making sense
// the walk of the part stops (the library fails there, or reads no deeper).
// Lengths are not refused: the library reads no value of a file before it
// has found its bytes. The items of all parts count together. The stream is
// left where the walk ended: the caller marks and puts it back.
TDicomStructure CheckDicomStreamStructure(DcmInputStream& stream, std::initializer_list<TDicomStreamPart> parts);

// The refusal of a data set as a condition of the read ("the data set's
// sequences nest more than 32 deep", "the data set holds more than 1000000
// items and fragments", "the data set holds more than 64 elements out of tag
// order"); EC_Normal for Fits, EC_InvalidStream for a length.
OFCondition DicomStructureCondition(TDicomStructure structure);

// True for a condition made by DicomStructureCondition for nesting, items,
// the bulk of a deflated data set or elements out of order.
bool IsDicomStructureRefusal(const OFCondition& status);
