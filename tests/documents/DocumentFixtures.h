#pragma once
// Small image, series and record fixtures for the document tests.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"

#include <string>

namespace docfix {

// Writes <group><Attribute name="name">value</Attribute></group> into the XML.
void SetAttr(const CSafePtr<CXmlTreeNode>& xml, const std::string& group, const std::string& name,
             const std::string& value);

// A grey image of the size with an "image" info XML of that modality text.
CSafePtr<CImage> MakeImage(const std::string& modality, unsigned width = 40, unsigned height = 30);
// A series holding the image, with a study GUID and the save status text.
CSafePtr<CImageSeries> MakeSeries(const CSafePtr<CImage>& image, const std::string& saveStatus = "saved");
CSafePtr<CPatient> MakePatient();
CSafePtr<CStudy> MakeStudy();

}  // namespace docfix
