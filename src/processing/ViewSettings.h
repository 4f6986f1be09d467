// The grey-value view settings of an image (base operation, windowing,
// gamma, squeeze, border handling) and their form as attribute children of
// the image_element node of the image information XML.
#pragma once

#include <cstdint>

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "processing/Currency.h"
#include "metadata/ImageEnums.h"

struct TImageViewSettings
{
    TImageViewSettings() = default;

    Currency Gamma = 0;
    Currency Squeeze = 0;
    TBaseOperation BaseOperation = boLinear;
    TWindowingPriority WindowingPriority = wpKeepContrastBrightness;
    std::int32_t LogarithmOffset = 0;
    std::int32_t IgnoreBorderWidth = 3;
    bool IgnoreBorders = false;
    std::int32_t AutoWindowWidthPercent = 100;
    std::int32_t Contrast = 0;
    std::int32_t Brightness = 50;
    double NormalizedThresholdInput = 0.0;
    double NormalizedThresholdOutput = 0.0;
};

// The record with every field at the default of the image_element format.
TImageViewSettings DefaultViewSettings();

// Fills every field of settings from the ten view-settings keys of node;
// missing keys and texts that are not valid give the key's default. A
// failure while reading one key leaves that field and goes on to the next.
void ReadViewSettingsXml(CSafePtr<CXmlTreeNode> node, TImageViewSettings* settings);

// Writes the ten keys into node in their fixed order; a key whose text is
// unchanged is left untouched, other children of the node stay as they are.
void WriteViewSettingsXml(CSafePtr<CXmlTreeNode> node, TImageViewSettings settings);

// Reads source into a fresh record and writes it to target; false (nothing
// changed) when either node is missing.
bool CopyViewSettingsXml(CSafePtr<CXmlTreeNode> source, CSafePtr<CXmlTreeNode> target);
