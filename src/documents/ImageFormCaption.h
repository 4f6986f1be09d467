#pragma once
// The window caption and the information-overlay text of a single-image
// window, built from the image and series XML.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"

#include <string>

struct TRQCaptionOptions {
    bool AmericanTeethNumbers = false;  // tooth numbers in the Universal system
    bool ExposureInImage = false;       // exposure values and teeth go to the overlay, not the caption
};

// The caption; empty without image XML. The series XML may be empty (then the
// read-only mark is left out).
std::string BuildImageFormCaption(const CSafePtr<CXmlTreeNode>& imageXml, const CSafePtr<CXmlTreeNode>& seriesXml,
                                  const TRQCaptionOptions& options);

// The top-left overlay text, one value per CR LF ended line; empty without
// image XML.
std::string BuildImageInfoOverlayText(const CSafePtr<CXmlTreeNode>& imageXml, const TRQCaptionOptions& options);

// "+" for zero or more and the number with one decimal ("+2.0", "-3.5"); empty
// when the text is no number (either decimal separator).
std::string LayerDistanceText(const std::string& text);

// A number text (either decimal separator) written again with exactly that
// many significant digits ("8" with 2 gives "8.0"); the fallback when it does
// not parse.
std::string FormatSignificantNumberText(const std::string& text, int digits, const std::string& fallback);

// The jaw of a tomography image and its text come with the tomography image
// information.
#include "metadata/VTImageInfo.h"
