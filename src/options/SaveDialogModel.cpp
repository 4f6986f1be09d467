/*
 * Computes what the save dialog shows from values passed in, keeping no state between calls. The
 * modality steers most of it: projections and reconstructions count as tomography, which brings in
 * the series frame and moves the notes from the image XML to the series XML. Frame visibility is
 * decided first and then handed to the arrangement as input, together with the measured sizes.
 */
#include "options/SaveDialogModel.h"

#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"

namespace {

bool Usable(const CSafePtr<CImageSeries>& series, unsigned index, CSafePtr<CImage>& image)
{
    // Overwrites image even when the answer is false, so callers may use it only after true. The
    // null test runs first and spares a missing image the info lookup.
    image = series->GetImage(index);
    return image.Get() && !IsNonExistingImage(series->GetImageInfo(index));
}

bool IsTomography(TRQImageType modality) { return modality == rqitProjection || modality == rqitReconstruction; }

}  // namespace

bool FindFirstAndLastImages(const CSafePtr<CImageSeries>& series, CSafePtr<CImage>& first, CSafePtr<CImage>& last)
{
    first = CSafePtr<CImage>();
    last = CSafePtr<CImage>();
    if (!series.Get())
        return false;
    const unsigned count = series->GetImageCount();
    CSafePtr<CImage> image;
    for (unsigned index = 0; index < count; ++index)
        if (Usable(series, index, image)) {
            first = image;
            break;
        }
    // Searches from the end. The test compares before it decrements, so the unsigned index never
    // wraps inside the body: a count of 3 visits 2, 1, 0, and a count of 0 visits nothing. With a
    // single usable image, first and last are the same one.
    for (unsigned index = count; index-- > 0;)
        if (Usable(series, index, image)) {
            last = image;
            break;
        }
    if (!first.Get() || !last.Get()) {
        first = CSafePtr<CImage>();
        last = CSafePtr<CImage>();
        return false;
    }
    return true;
}

std::vector<CSafePtr<CXmlTreeNode>> SeriesImageXmls(const CSafePtr<CImageSeries>& series)
{
    std::vector<CSafePtr<CXmlTreeNode>> xmls;
    if (!series.Get())
        return xmls;
    const unsigned count = series->GetImageCount();
    for (unsigned index = 0; index < count; ++index) {
        CSafePtr<CXmlTreeNode> xml = series->GetImage(index).Get() ? series->GetImageInfo(index)
                                                                   : CSafePtr<CXmlTreeNode>();
        if (xml.Get() && IsNonExistingImage(xml))
            xml = CSafePtr<CXmlTreeNode>();
        // Pushes an entry for unusable images too, so that position i in the result stays image i
        // of the series. A null series gives an empty list.
        xmls.push_back(xml);
    }
    return xmls;
}

TRQImageTypes SaveDialogAllowedModalities(TRQImageType modality)
{
    // A tomography image may only keep its own modality; the others can be exchanged among the six
    // below.
    if (IsTomography(modality))
        return TRQImageTypes{modality};
    return TRQImageTypes{rqitPanorama, rqitCephalo, rqitIntra, rqitPhoto, rqitCBCTVolume, rqitCBCTScout};
}

std::string SaveDialogOkCaption(int mode, const CSafePtr<CXmlTreeNode>& seriesXml)
{
    // "OK" needs both a mode other than save and a series already stored; an unsaved series reads
    // "Save" even in info mode.
    const bool stored = GetSeriesSaveStatus(seriesXml) != rqsvUnsaved;
    return Translate(mode != kSaveDialogSave && stored ? "OK" : "Save");
}

std::string SaveDialogCancelCaption(bool readOnly) { return Translate(readOnly ? "Close" : "Cancel"); }

std::string SaveDialogCaption(int mode, const std::string& patientName)
{
    std::string caption = Translate(mode != kSaveDialogSave ? "Info" : "Save");
    if (!patientName.empty())
        caption += " - " + Translate("Patient") + ": " + patientName;
    return caption;
}

TRQSaveDialogFrames SaveDialogFramesFor(TRQImageType modality)
{
    TRQSaveDialogFrames frames;
    frames.Series = IsTomography(modality);
    switch (modality) {
    case rqitPanorama:
    case rqitCephalo:
    case rqitIntra:
    case rqitProjection:
    case rqitCBCTVolume:
    case rqitCBCTScout: frames.Exposure = true; break;
    default: break;
    }
    frames.Tooth = modality == rqitIntra || IsTomography(modality);
    return frames;
}

// Stacks the frames in a left column with 6 between them and puts exposure to the right. Places
// are computed for hidden frames too, but only visible ones enlarge the page. With General
// 300x100, ImageProperties 50 high and Exposure 200 wide, the page is 300 + 16 + 210 = 526 wide
// and, without series and tooth, 100 + 16 + 50 + 6 = 172 high.
TRQArrangeResult ArrangeSaveDialogFrames(const TRQArrangeInput& in)
{
    TRQArrangeResult out;
    out.General = {8, 8, in.General.Width, in.General.Height};
    out.ImageProperties = {8, out.General.Bottom() + 6, in.ImageProperties.Width, in.ImageProperties.Height};
    out.Series = {8, out.ImageProperties.Bottom() + 6, in.Series.Width, in.Series.Height};
    // The lowest visible frame of the column sets where exposure ends and tooth begins, so a
    // hidden series frame leaves no gap.
    const TRQFramePlace& above = in.Visible.Series ? out.Series : out.ImageProperties;
    out.Exposure = {out.General.Right() + 10, 8, in.Exposure.Width, above.Bottom() - 8};
    // Tooth spans the column and, if shown, exposure with its gap of 10: 300 + 210 = 510 in the
    // example.
    int toothWidth = in.General.Width + (in.Visible.Exposure ? in.Exposure.Width + 10 : 0);
    out.Tooth = {8, above.Bottom() + 6, toothWidth, in.Tooth.Height};

    int pageWidth = in.General.Width + 16 + (in.Visible.Exposure ? in.Exposure.Width + 10 : 0);
    int pageHeight = in.General.Height + 16 + in.ImageProperties.Height + 6;
    if (in.Visible.Series)
        pageHeight += in.Series.Height + 6;
    if (in.Visible.Tooth)
        pageHeight += in.Tooth.Height + 6;
    out.PageControl = {8, 8, pageWidth + in.PageChrome.Width, pageHeight + in.PageChrome.Height};

    // The 24 is three margins of 8: above the page control, between it and the buttons, and below
    // them.
    out.Client = {out.PageControl.Width + 16, out.PageControl.Height + in.OkButton.Height + 24};
    // Buttons are placed from the right edge, Cancel first because OK takes its position from it.
    out.CancelButton = {out.Client.Width - 8 - in.CancelButton.Width, out.PageControl.Bottom() + 8,
                        in.CancelButton.Width, in.CancelButton.Height};
    out.OkButton = {out.CancelButton.Left - 8 - in.OkButton.Width, out.CancelButton.Top, in.OkButton.Width,
                    in.OkButton.Height};
    out.MemoWidth = in.ReadOnly ? pageWidth - 16 : in.EditNotesLeft - 16;
    return out;
}

std::string LoadSaveDialogNotes(TRQImageType modality, const CSafePtr<CXmlTreeNode>& seriesXml,
                                const CSafePtr<CXmlTreeNode>& imageXml)
{
    return IsTomography(modality) ? GetSeriesNotes(seriesXml) : GetImageNotes(imageXml);
}

void StoreSaveDialogNotes(TRQImageType modality, const CSafePtr<CXmlTreeNode>& seriesXml,
                          const CSafePtr<CXmlTreeNode>& imageXml, const std::string& notes)
{
    // Must branch exactly as LoadSaveDialogNotes does, or edited notes would land in a different
    // XML than they were read from.
    if (IsTomography(modality))
        SetSeriesNotes(seriesXml, notes);
    else
        SetImageNotes(imageXml, notes);
}

TRQNotesButtons NotesButtonsFor(bool editing)
{
    TRQNotesButtons buttons;
    buttons.Edit = !editing;
    buttons.Save = editing;
    buttons.Cancel = editing;
    // While notes are edited the dialog's own buttons are off, so the edit has to be saved or
    // cancelled first.
    buttons.DialogButtons = !editing;
    buttons.MemoReadOnly = !editing;
    return buttons;
}
