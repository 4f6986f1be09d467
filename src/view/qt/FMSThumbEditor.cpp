/*
 * Paints over the slots of one series in a private copy of a template picture. SetFullMouthSeries
 * has to succeed first: it makes bitmap_, which ClearSeriesSlots whitens and GetThumbnail
 * converts, and both give up while it is null. Blanked slots add up over several ClearSeriesSlots
 * calls until the next SetFullMouthSeries starts from a fresh picture.
 */
#include "view/qt/FMSThumbEditor.h"

#include <QPainter>

#include "controls/qt/BitmapHelpers.h"
#include "coretal/XmlChildLookup.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "settings/ValueConversions.h"

namespace {

// Finds the template element or appends an empty one, so a mere lookup can add a child to the
// series' own XML. Empty when the series has no XML node.
tXmlTreeNodePtr TemplateElement(const TFMSPtr& series)
{
    tXmlTreeNodePtr node = series->GetXmlNode();
    if (!node.Get())
        return tXmlTreeNodePtr();
    std::size_t pos = 0;
    if (node->FindChild("full_mouth_series_template", false, nullptr, 0, pos))
        return node->GetChildAt(pos);
    return node->GetChildAt(node->AppendChild("full_mouth_series_template", false));
}

} // namespace

TRQFMSThumbEditor::TRQFMSThumbEditor(std::unique_ptr<IRQTemplateSlots> templateSlots) : slots_(std::move(templateSlots))
{
    if (slots_)
        slots_->SetSize(300, 300);
}

TRQFMSThumbEditor::~TRQFMSThumbEditor() = default;

bool TRQFMSThumbEditor::SetFullMouthSeries(TFMSPtr series, CSafePtr<CImage> templateImage)
{
    series_ = series;
    bitmap_ = QImage();
    if (!templateImage.Get() || templateImage->width == 0 || templateImage->height == 0)
        return false;
    bitmap_ = QImage(static_cast<int>(templateImage->width), static_cast<int>(templateImage->height),
                     QImage::Format_RGB888);
    bitmap_.fill(Qt::white);
    CSafePtr<CImage> copy = templateImage->Clone();
    copy->SetOrientation(7);
    if (copy->width > 0 && copy->height > 0)
        DrawImageToBitmap(&bitmap_, copy.Get(), true);
    if (slots_) {
        // The template takes the bitmap's size so that GetSlotBounds later gives rectangles in
        // bitmap pixels.
        slots_->SetSize(bitmap_.width(), bitmap_.height());
        if (series_.Get())
            if (tXmlTreeNodePtr element = TemplateElement(series_); element.Get())
                slots_->SetXml(element->GetXml());
    }
    return true;
}

bool TRQFMSThumbEditor::ClearSeriesSlots(const std::string& seriesGuid)
{
    if (bitmap_.isNull() || !slots_ || !series_.Get())
        return false;
    tXmlTreeNodePtr element = TemplateElement(series_);
    if (!element.Get())
        return false;
    bool blanked = false;
    QPainter painter(&bitmap_);
    for (int n = 1; n <= slots_->GetSlotCount(); ++n) {
        tXmlTreeNodePtr slot = GetChildWithAttribute(*element, "slot", "index", std::to_string(n));
        const std::string guid = TrimText(slot->GetAttributeChildValue("guid"));
        if (guid != seriesGuid)
            continue;
        // With Left 10 and Width() 50 the fill covers columns 10 to 60, which is 51 pixels.
        const TRect r = slots_->GetSlotBounds(n);
        // The slot's bounds widened by one pixel to the right and the bottom.
        painter.fillRect(QRect(r.Left, r.Top, r.Width() + 1, r.Height() + 1), Qt::white);
        blanked = true;
    }
    return blanked;
}

bool TRQFMSThumbEditor::GetThumbnail(CSafePtr<CImage>& image)
{
    if (bitmap_.isNull())
        return false;
    // A failed conversion empties the caller's pointer, whereas a null bitmap leaves it untouched.
    if (!BitmapToImage(bitmap_, image) || !image.Get()) {
        image.Reset();
        return false;
    }
    return true;
}
