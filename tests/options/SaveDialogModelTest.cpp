// The save dialog's window-free rules.

#include "options/SaveDialogModel.h"

#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

#include <gtest/gtest.h>

namespace {

// A tiny image that differs from the others made here only in its flag. The info node has to exist
// before the flag is set, because the flag is stored in that node.
CSafePtr<CImage> Image(bool nonExisting)
{
    CSafePtr<CImage> image(new CImage(1, 1, 8, 1, CImage::TypeGrey));
    image->info = tXmlTreeNodePtr(new CXmlTreeNode("image"));
    SetNonExistingImage(image->info, nonExisting);
    return image;
}

}  // namespace

TEST(SaveDialogModel, FirstAndLastUsableImagesSkipNonExistingOnes)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid(0)));
    // The unusable images stand at both ends, so taking simply the first and last of the series
    // would give a and d instead of b and c.
    auto a = Image(true), b = Image(false), c = Image(false), d = Image(true);
    for (auto& image : {a, b, c, d})
        series->AddImage(image);
    CSafePtr<CImage> first, last;
    ASSERT_TRUE(FindFirstAndLastImages(series, first, last));
    EXPECT_EQ(first.Get(), b.Get());
    EXPECT_EQ(last.Get(), c.Get());
    // The list keeps one entry per image and leaves a null node where the image does not exist, so
    // an index still means the same image in the series and in the list.
    auto xmls = SeriesImageXmls(series);
    ASSERT_EQ(xmls.size(), 4u);
    EXPECT_FALSE(xmls[0].Get());
    EXPECT_EQ(xmls[1].Get(), b->info.Get());
    EXPECT_FALSE(xmls[3].Get());

    CSafePtr<CImageSeries> none(new CImageSeries(CGuid(0)));
    none->AddImage(Image(true));
    // On entry first and last still hold b and c from the call above, so the next check shows that
    // a search without a result clears them.
    EXPECT_FALSE(FindFirstAndLastImages(none, first, last));
    EXPECT_FALSE(first.Get() || last.Get());
    // A null series counts as one without usable images and must not be dereferenced.
    EXPECT_FALSE(FindFirstAndLastImages(CSafePtr<CImageSeries>(), first, last));
}

TEST(SaveDialogModel, CaptionsByModeSaveStatusAndPatient)
{
    auto saved = tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
    SetSeriesSaveStatus(saved, rqsvSaved);
    auto unsaved = tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
    // The caption is "OK" when there is nothing left to save: the series is saved and the dialog
    // only shows information or notes. An unsaved series, or the save mode itself, turns it into
    // "Save".
    EXPECT_EQ(SaveDialogOkCaption(kSaveDialogInfo, saved), "OK");
    EXPECT_EQ(SaveDialogOkCaption(kSaveDialogNotes, saved), "OK");
    EXPECT_EQ(SaveDialogOkCaption(kSaveDialogInfo, unsaved), "Save");
    EXPECT_EQ(SaveDialogOkCaption(kSaveDialogSave, saved), "Save");
    EXPECT_EQ(SaveDialogCancelCaption(true), "Close");
    EXPECT_EQ(SaveDialogCancelCaption(false), "Cancel");
    EXPECT_EQ(SaveDialogCaption(kSaveDialogSave, "Doe, Jane"), "Save - Patient: Doe, Jane");
    EXPECT_EQ(SaveDialogCaption(kSaveDialogSave, ""), "Save");
    EXPECT_EQ(SaveDialogCaption(kSaveDialogInfo, ""), "Info");
}

TEST(SaveDialogModel, FramesAndModalitiesPerModality)
{
    // One row per modality with the frames expected for it. The projection is the one row with all
    // three frames, the unknown type and the photo have none.
    struct Case {
        TRQImageType modality;
        bool series, exposure, tooth;
    } cases[] = {{rqitUnknown, false, false, false},       {rqitPanorama, false, true, false},
                 {rqitCephalo, false, true, false},        {rqitIntra, false, true, true},
                 {rqitPhoto, false, false, false},         {rqitProjection, true, true, true},
                 {rqitReconstruction, true, false, true},  {rqitCBCTVolume, false, true, false},
                 {rqitCBCTScout, false, true, false}};
    for (const Case& c : cases) {
        TRQSaveDialogFrames frames = SaveDialogFramesFor(c.modality);
        // The modality's number is added to the message, since the loop runs the same three checks
        // for the whole table.
        EXPECT_EQ(frames.Series, c.series) << int(c.modality);
        EXPECT_EQ(frames.Exposure, c.exposure) << int(c.modality);
        EXPECT_EQ(frames.Tooth, c.tooth) << int(c.modality);
    }
    // A projection can only stay a projection, while an intraoral image may change to the other
    // types checked below but not to a projection or a reconstruction.
    EXPECT_TRUE(SaveDialogAllowedModalities(rqitProjection) == TRQImageTypes{rqitProjection});
    TRQImageTypes common = SaveDialogAllowedModalities(rqitIntra);
    EXPECT_TRUE(common.Contains(rqitPanorama) && common.Contains(rqitCBCTScout) && common.Contains(rqitPhoto));
    EXPECT_FALSE(common.Contains(rqitProjection) || common.Contains(rqitReconstruction));
}

TEST(SaveDialogModel, ArrangeStacksFramesAndSizesTheForm)
{
    TRQArrangeInput in;
    in.General = {300, 120};
    in.ImageProperties = {300, 100};
    in.Series = {300, 80};
    in.Exposure = {250, 50};
    // The tooth frame asks for no width of its own, so the width checked below must come from the
    // frames above it: 300 + 250 + 10 = 560.
    in.Tooth = {0, 150};
    in.PageChrome = {4, 30};
    in.OkButton = {75, 25};
    in.CancelButton = {75, 25};
    in.EditNotesLeft = 500;

    in.Visible = SaveDialogFramesFor(rqitIntra);
    TRQArrangeResult intra = ArrangeSaveDialogFrames(in);
    // The general frame starts at the margin of 8 and is 120 high, and a gap of 6 follows, which
    // gives 134.
    EXPECT_EQ(intra.ImageProperties.Top, 8 + 120 + 6);
    EXPECT_EQ(intra.Exposure.Left, 8 + 300 + 10);
    // The exposure frame asks for a height of 50 but is stretched until it ends level with the 100
    // high image properties.
    EXPECT_EQ(intra.Exposure.Bottom(), intra.ImageProperties.Bottom());
    EXPECT_EQ(intra.Tooth.Top, intra.ImageProperties.Bottom() + 6);
    EXPECT_EQ(intra.Tooth.Width, 300 + 250 + 10);
    EXPECT_EQ(intra.PageControl.Width, 300 + 16 + 250 + 10 + 4);
    // 106 is the image properties' 100 with a gap of 6, and 156 the tooth frame's 150 with its
    // gap. With the page chrome of 30 the sum is 428.
    EXPECT_EQ(intra.PageControl.Height, 120 + 16 + 106 + 156 + 30);
    EXPECT_EQ(intra.Client.Width, intra.PageControl.Width + 16);
    EXPECT_EQ(intra.Client.Height, intra.PageControl.Height + 25 + 24);
    EXPECT_EQ(intra.CancelButton.Right(), intra.Client.Width - 8);
    EXPECT_EQ(intra.CancelButton.Top, intra.PageControl.Bottom() + 8);
    EXPECT_EQ(intra.OkButton.Right(), intra.CancelButton.Left - 8);
    // While the notes can be edited, the memo ends 16 before the edit button at 500. Read only, as
    // in the next case, it takes the general frame's full 300.
    EXPECT_EQ(intra.MemoWidth, 500 - 16);

    // A photo: no exposure, no tooth frame; the form is narrower and lower.
    in.Visible = SaveDialogFramesFor(rqitPhoto);
    in.ReadOnly = true;
    TRQArrangeResult photo = ArrangeSaveDialogFrames(in);
    EXPECT_EQ(photo.PageControl.Width, 300 + 16 + 4);
    EXPECT_EQ(photo.PageControl.Height, 120 + 16 + 106 + 30);
    EXPECT_EQ(photo.MemoWidth, 300 + 16 - 16);

    // A projection: the series frame sits below the image properties, the
    // exposure frame reaches down to the series frame's bottom.
    in.Visible = SaveDialogFramesFor(rqitProjection);
    // ReadOnly is still set from the photo case, since the same input is used again.
    TRQArrangeResult projection = ArrangeSaveDialogFrames(in);
    EXPECT_EQ(projection.Series.Top, projection.ImageProperties.Bottom() + 6);
    EXPECT_EQ(projection.Exposure.Bottom(), projection.Series.Bottom());
    EXPECT_EQ(projection.Tooth.Top, projection.Series.Bottom() + 6);
}

TEST(SaveDialogModel, NotesOfSeriesOrImageAndButtonStates)
{
    auto series = tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
    auto image = tXmlTreeNodePtr(new CXmlTreeNode("image"));
    // Both nodes are passed in each call, and the modality alone decides which one gets the text.
    // A wrong choice would overwrite or miss one of the two notes checked below.
    StoreSaveDialogNotes(rqitIntra, series, image, "image note");
    StoreSaveDialogNotes(rqitProjection, series, image, "series note");
    EXPECT_EQ(GetImageNotes(image), "image note");
    EXPECT_EQ(GetSeriesNotes(series), "series note");
    EXPECT_EQ(LoadSaveDialogNotes(rqitReconstruction, series, image), "series note");
    EXPECT_EQ(LoadSaveDialogNotes(rqitPanorama, series, image), "image note");

    // Notes are edited within the dialog, so its own buttons are off until the edit is saved or
    // cancelled.
    TRQNotesButtons editing = NotesButtonsFor(true);
    EXPECT_TRUE(editing.Save && editing.Cancel && !editing.Edit && !editing.DialogButtons && !editing.MemoReadOnly);
    TRQNotesButtons viewing = NotesButtonsFor(false);
    EXPECT_TRUE(!viewing.Save && !viewing.Cancel && viewing.Edit && viewing.DialogButtons && viewing.MemoReadOnly);
}
