#pragma once
// The size labels of an implant measurement: texts of the implant group
// that the text dialog does not edit, placed at the measurement font size
// without styles.

#include "graphics/GraphicText.h"

class CGraphicImplantText : public CGraphicText
{
public:
    void AddPoint(CGraphicsLayer& layer, const CGPoint& pt) override;
    bool IsImplant() override { return true; }
    std::string GetTypeName() override { return "ImplantText"; }
    bool IsTextEditable() override { return false; }
};

class CGraphicImplantWidthText : public CGraphicImplantText
{
public:
    std::string GetTypeName() override { return "ImplantWidthText"; }
};

class CGraphicImplantHeightText : public CGraphicImplantText
{
public:
    std::string GetTypeName() override { return "ImplantTextHeight"; }
};
