#pragma once

// Identity fields of an image's information XML (root "image"): GUID, image
// type, date and time, notes, teeth, placeholder mark, capture identifier and
// the ignore-borders pair; and the capture fields of "device_data" that name
// the capture channel. Getters never create nodes; setters find or create them
// and leave a node unmarked when its text does not change. An empty XML or
// image pointer is allowed everywhere.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
// RemoveChildBySpecifier, the general removal of a child, is shared with the
// image container and lives there.
#include "image/XmlChildren.h"
#include "metadata/ImageEnums.h"
#include "settings/DateTimeConv.h"
#include "metadata/ToothTable.h"

#include <string>
#include <vector>

class CImage;

std::string GetImageGuid(const CSafePtr<CXmlTreeNode>& xml);
std::string GetImageGuid(const CSafePtr<CImage>& image);
void SetNewImageGuid(const CSafePtr<CImage>& image);
void EnsureImageGuid(const CSafePtr<CXmlTreeNode>& xml);
void EnsureImageGuid(const CSafePtr<CImage>& image);

TRQImageType GetImageModality(const CSafePtr<CXmlTreeNode>& xml);
void SetImageModality(const CSafePtr<CXmlTreeNode>& xml, TRQImageType type);

void GetImageDateTime(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time, std::string& type);
void GetImageDateTimeDisplay(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time,
                             std::string& type);
void SetImageDateTime(const CSafePtr<CXmlTreeNode>& xml, const std::string& date, const std::string& time,
                      const std::string& type);
void SetImageDateTimeValues(const CSafePtr<CXmlTreeNode>& xml, const std::string& type, TDateTime date,
                            TDateTime time);

bool IsNonExistingImage(const CSafePtr<CXmlTreeNode>& xml);
void SetNonExistingImage(const CSafePtr<CXmlTreeNode>& xml, bool value);

std::string GetImageNotes(const CSafePtr<CXmlTreeNode>& xml);
void SetImageNotes(const CSafePtr<CXmlTreeNode>& xml, const std::string& notes);

// Fills the list with the stored teeth converted to the system; nothing at all
// for a null list.
void GetImageTeeth(const CSafePtr<CXmlTreeNode>& xml, std::vector<std::string>* list, TRQToothNumberSystem system,
                   bool validOnly);
std::string GetImageTeethText(const CSafePtr<CXmlTreeNode>& xml, TRQToothNumberSystem system, bool validOnly);
// Replaces the stored teeth by the list's entries, given in the system.
void SetImageTeeth(const CSafePtr<CXmlTreeNode>& xml, const std::vector<std::string>* list, TRQToothNumberSystem system);

bool GetTempCaptureId(const CSafePtr<CXmlTreeNode>& xml, std::string& source, std::string& id);
void SetTempCaptureId(const CSafePtr<CXmlTreeNode>& xml, const std::string& source, const std::string& id);

void GetImageIgnoreBorders(const CSafePtr<CXmlTreeNode>& xml, bool& ignore, int& width);

// Capture channel fields of "device_data".
bool GetZorvSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id);
bool GetCbctSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id);
bool GetVktSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id);
bool GetZuDazuduzSourceId(const CSafePtr<CXmlTreeNode>& xml, int& id);
std::string GetAecUsedText(const CSafePtr<CXmlTreeNode>& xml);
std::string GetImagingModeText(const CSafePtr<CXmlTreeNode>& xml);
bool GetCbctPatient(const CSafePtr<CXmlTreeNode>& xml, std::string& id, std::string& name);

// True for a grey image or an image whose type is neither unknown nor photo.
bool IsXrayImage(const CSafePtr<CImage>& image);
