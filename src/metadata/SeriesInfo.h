/*
 * Declares typed access to the fields of a series, so that callers deal in enumerations, numbers
 * and strings while the values themselves live in the XML tree. The functions are free-standing
 * and take the node with each call, which makes that node the state that readers and writers
 * share. Setters take the pointer by const reference as well; this fixes the pointer and not the
 * node behind it, so a const argument is no sign that the tree stays unchanged.
 */
#pragma once

// Fields of a series information XML (root "image_series"). Each function works
// on the direct children of the node it is given; an empty pointer is allowed.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "metadata/ImageEnums.h"

#include <string>

TRQImageType GetSeriesModality(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesModality(const CSafePtr<CXmlTreeNode>& xml, TRQImageType type);
// The three texts come back through the references, so the caller supplies three separate strings.
void GetSeriesDateTime(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time, std::string& kind);
void GetSeriesDateTimeDisplay(const CSafePtr<CXmlTreeNode>& xml, std::string& date, std::string& time,
                              std::string& kind);
void SetSeriesDateTime(const CSafePtr<CXmlTreeNode>& xml, const std::string& date, const std::string& time,
                       const std::string& kind);
TRQSeriesCreator GetSeriesCreator(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesCreator(const CSafePtr<CXmlTreeNode>& xml, TRQSeriesCreator creator);
void GetSeriesLastSaver(const CSafePtr<CXmlTreeNode>& xml, std::string& name, std::string& version);
std::string GetSeriesGuid(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesGuid(const CSafePtr<CXmlTreeNode>& xml, const std::string& guid);
std::string GetSeriesDicomUid(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesDicomUid(const CSafePtr<CXmlTreeNode>& xml, const std::string& uid);
std::string GetSeriesFrameOfReferenceUid(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesFrameOfReferenceUid(const CSafePtr<CXmlTreeNode>& xml, const std::string& uid);
// The count is the whole answer; a missing field has no separate signal in the signature.
int GetSeriesFrameCount(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesFrameCount(const CSafePtr<CXmlTreeNode>& xml, int count);
std::string GetSeriesStudyGuid(const CSafePtr<CXmlTreeNode>& xml);
std::string GetSeriesNotes(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesNotes(const CSafePtr<CXmlTreeNode>& xml, const std::string& notes);
bool GetSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& xml);
void SetSeriesBookmarkFilteringState(const CSafePtr<CXmlTreeNode>& xml, bool state);
// The bool result is apart from the value, so test it before relying on thickness.
bool GetSeriesSliceSumThickness(const CSafePtr<CXmlTreeNode>& xml, int& thickness);
void SetSeriesSliceSumThickness(const CSafePtr<CXmlTreeNode>& xml, int thickness);
void GetSeriesVddsInfo(const CSafePtr<CXmlTreeNode>& xml, std::string& sourceId, std::string& imageId);
void SetSeriesVddsInfo(const CSafePtr<CXmlTreeNode>& xml, const std::string& sourceId, const std::string& imageId);
void RemoveSeriesTempImages(const CSafePtr<CXmlTreeNode>& xml);
