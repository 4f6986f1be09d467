#pragma once
// A DICOM data set (or sequence item, directory records included) as
// dicom_data XML: one dicom_item holding a dicom_tag per element
// (attributes group, element, vr; the value as text) and a dicom_sequence per
// sequence (attributes group, element; one dicom_item per item). The pixel
// data is never written, nor a binary value (OB, OW, OD, OF, OL, OV, UN and
// values of no known VR) longer than kMaxDicomXmlBinaryBytes: bulk data
// (a private block of raw data, a second picture) has no use as text and
// would cost three times its size as one. Text values come out in UTF-8, decoded by the
// Specific Character Set of their item or of the enclosing data set
// (DicomCharacterSet.h).

#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

class DcmElement;
class DcmItem;
class DcmTagKey;

using tDicomProgress = void (*)();

constexpr std::uint32_t kMaxDicomXmlBinaryBytes = std::uint32_t{1} << 20;

// With an empty node: builds a new dicom_item for item and writes its XML text
// into xmlText; top-level palette lookup-table elements are left out. With a
// node: appends the elements of item to it and leaves xmlText alone. progress,
// when set, is called before each sequence item at every depth; its exceptions
// are swallowed. The result is false when the last element visited at this
// level gave nothing: an empty item, or a last sequence whose last item is empty.
bool DatasetToDicomXml(DcmItem* item, std::string& xmlText, tDicomProgress progress,
                       CSafePtr<CXmlTreeNode> node);

// The tree whose XML text DatasetToDicomXml writes for an empty node: a new
// dicom_item in result. Saves the loaders writing and parsing the text again.
bool DatasetToDicomXmlTree(DcmItem* item, tDicomProgress progress, CSafePtr<CXmlTreeNode>& result);

// The tree DatasetToDicomXmlTree builds, without the elements of the item's
// own level for which leaveOut is true (their sequences' items are not
// walked either). replaced, replacement and charset as for
// AppendDicomItemXml. The result is DatasetToDicomXmlTree's for the whole
// item.
bool DatasetToDicomXmlTreeWithout(DcmItem* item, bool (*leaveOut)(const DcmTagKey&), const DcmElement* replaced,
                                  const std::string* replacement, const std::string* charset,
                                  CSafePtr<CXmlTreeNode>& result);

// Appends the XML text that GetXml writes for the tree DatasetToDicomXmlTree
// builds, without building it: the dicom_item opens at the place the output
// has reached, and indent is its own indentation (its lines start with it).
// A replacement, when given, stands for the text of the element `replaced`
// of the item's top level (its own text is not made). charset, when given,
// is the item's DicomItemCharacterSet with nothing inherited, which the
// caller has already. The result is DatasetToDicomXmlTree's.
bool AppendDicomItemXml(DcmItem* item, std::string& output, const std::string& indent,
                        const DcmElement* replaced = nullptr, const std::string* replacement = nullptr,
                        const std::string* charset = nullptr);

// The text of an element that is no sequence as its dicom_tag holds it: the
// value decoded by the character set (for the VRs it applies to), control
// bytes blanked.
std::string DicomElementXmlText(DcmElement* element, const std::string& charset);

// True when DicomElementXmlText of the element is the hexadecimal text of
// bytes (an element of VR OB or UN, or of a VR without a name, holding
// bytes), which are then given without the text being made.
bool DicomElementXmlHexBytes(DcmElement* element, const std::uint8_t*& bytes, unsigned long& count);

// One item of a sequence of a data set as DatasetToDicomXmlTree writes it
// there: a new dicom_item in result, its texts decoded by the item's own
// Specific Character Set or else by the one the data set hands down
// (DicomItemCharacterSet of the data set).
bool SequenceItemToDicomXmlTree(DcmItem* item, const std::string& inheritedCharset, CSafePtr<CXmlTreeNode>& result);
// The text of the item's element of the tag in that dicom_item (its first
// dicom_tag of the tag); empty without one.
std::string SequenceItemValueText(DcmItem& item, const DcmTagKey& tag, const std::string& inheritedCharset);

// Replaces each byte that XML 1.0 cannot carry (controls other than tab, line
// feed and carriage return) with a blank.
std::string BlankXmlControlBytes(std::string text);
