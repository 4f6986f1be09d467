#pragma once
// Lookups and edits of single elements of a dicom_item held as XML: tags by
// number, and private elements through their private creator (a creator
// element (gggg,00xx), xx 0x10-0xFF, reserves the block (gggg,xx00-xxFF)).
// Only the item's direct dicom_tag children are looked at.

#include <cstdint>
#include <string>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

using tDicomNodePtr = CSafePtr<CXmlTreeNode>;

// The next direct element child named name at or after pos (pos is moved to
// it); null when there is none. The pointer stays valid while the child list
// is not changed.
const tDicomNodePtr* NextDicomChild(const tDicomNodePtr& node, const char* name, std::size_t& pos);

// Group or element number of a tag node, read with C base detection.
unsigned long DicomTagNodeNumber(const tDicomNodePtr& node, const char* attribute);

tDicomNodePtr FindDicomTag(tDicomNodePtr item, int group, int element);
tDicomNodePtr GetOrAddDicomTag(tDicomNodePtr item, int group, int element);
bool RemoveDicomTag(tDicomNodePtr item, int group, int element);

tDicomNodePtr FindPrivateCreatorTag(tDicomNodePtr item, int group, std::string creator);
bool FindFreePrivateCreatorElement(tDicomNodePtr item, int group, int& element);
tDicomNodePtr GetOrAddPrivateCreatorTag(tDicomNodePtr item, int group, std::string creator);

tDicomNodePtr GetPrivateDicomTag(tDicomNodePtr item, int group, std::uint8_t offset, std::string creator,
                                 bool create);
tDicomNodePtr FindPrivateDicomTag(tDicomNodePtr item, int group, std::uint8_t offset, std::string creator);
tDicomNodePtr GetOrAddPrivateDicomTag(tDicomNodePtr item, int group, std::uint8_t offset, std::string creator);

// Removes the palette colour lookup-table descriptors and data (0028,1101-1103
// and 0028,1201-1203) from the item's direct children.
void RemovePaletteLutTags(tDicomNodePtr item);

// Appends an existing node as the last child of parent and marks the parent modified.
void AppendDicomNode(const tDicomNodePtr& parent, const tDicomNodePtr& node);
