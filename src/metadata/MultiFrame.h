#pragma once

// Per-frame image XMLs of a multi-frame image ("frame_image_xmls"), splitting a
// multi-frame image into single-frame images and building a series of them.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

#include <string>
#include <vector>

class CImage;
class CImageSeries;

bool SplitImageFrames(std::vector<CSafePtr<CImage>>& frames, CSafePtr<CImage> image);
bool GetFrameImageXmls(std::vector<CSafePtr<CXmlTreeNode>>& frameXmls, int frameCount,
                       CSafePtr<CXmlTreeNode> imageXml);
bool SetFrameImageXmls(CSafePtr<CXmlTreeNode>& imageXml, std::vector<CSafePtr<CXmlTreeNode>> frameXmls);
std::string MakeAttributeSpecifier(const std::string& name);
bool GetSeriesFrameImageXmls(std::vector<CSafePtr<CXmlTreeNode>>& frameXmls, int frameCount,
                             CSafePtr<CImageSeries> series);
bool SetSeriesFrameImageXmls(CSafePtr<CImageSeries> series, std::vector<CSafePtr<CXmlTreeNode>> frameXmls);
bool CreateFrameSeries(CSafePtr<CImageSeries>& frameSeries, CSafePtr<CImageSeries> source);
