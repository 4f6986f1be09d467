#pragma once
// The rules of the save dialog that need no window: which images of a series
// it shows, its captions by mode and save status, which information frames a
// modality shows and where they go, and the notes of the series or image.

#include "coretal/SafePtr.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "settings/SizeInfo.h"

#include <string>
#include <vector>

// The modes, as the shell's save-dialog port numbers them.
enum TRQSaveDialogModeValue : int { kSaveDialogSave = 0, kSaveDialogInfo = 1, kSaveDialogNotes = 2 };

// The first and the last usable image of the series: the lowest and highest
// index whose image exists and is not marked non-existing. False (both
// cleared) when there is none.
bool FindFirstAndLastImages(const CSafePtr<CImageSeries>& series, CSafePtr<CImage>& first, CSafePtr<CImage>& last);

// The image XML of every index, empty for a missing or non-existing image.
std::vector<CSafePtr<CXmlTreeNode>> SeriesImageXmls(const CSafePtr<CImageSeries>& series);

// The modalities the general frame offers for an image of the modality.
TRQImageTypes SaveDialogAllowedModalities(TRQImageType modality);

// Captions (translated).
std::string SaveDialogOkCaption(int mode, const CSafePtr<CXmlTreeNode>& seriesXml);
std::string SaveDialogCancelCaption(bool readOnly);
std::string SaveDialogCaption(int mode, const std::string& patientName);

// Which frames a modality shows (the general and image properties frames
// always show).
struct TRQSaveDialogFrames {
    bool Series = false;
    bool Exposure = false;
    bool Tooth = false;
};
TRQSaveDialogFrames SaveDialogFramesFor(TRQImageType modality);

// The placement of the frames on the "Image" page and of the page control and
// buttons on the form, from the frames' own sizes.
struct TRQFrameSize {
    int Width = 0;
    int Height = 0;
};
struct TRQArrangeInput {
    TRQSaveDialogFrames Visible;
    TRQFrameSize General, ImageProperties, Series, Exposure, Tooth;
    // The page control's size minus the size of its pages (tabs and border).
    TRQFrameSize PageChrome;
    TRQFrameSize OkButton, CancelButton;
    bool ReadOnly = false;
    // The left of the notes "Edit" button on the notes page.
    int EditNotesLeft = 0;
};
using TRQFramePlace = TRQSizedRect;
struct TRQArrangeResult {
    TRQFramePlace General, ImageProperties, Series, Exposure, Tooth;
    TRQFramePlace PageControl;
    TRQFrameSize Client;
    TRQFramePlace OkButton, CancelButton;
    int MemoWidth = 0;
};
TRQArrangeResult ArrangeSaveDialogFrames(const TRQArrangeInput& input);

// Notes: the series' for tomography series, the first image's otherwise.
std::string LoadSaveDialogNotes(TRQImageType modality, const CSafePtr<CXmlTreeNode>& seriesXml,
                                const CSafePtr<CXmlTreeNode>& imageXml);
void StoreSaveDialogNotes(TRQImageType modality, const CSafePtr<CXmlTreeNode>& seriesXml,
                          const CSafePtr<CXmlTreeNode>& imageXml, const std::string& notes);

// What the notes page's buttons allow while the notes are or are not edited.
struct TRQNotesButtons {
    bool Edit = false;
    bool Save = false;
    bool Cancel = false;
    bool DialogButtons = false;
    bool MemoReadOnly = true;
};
TRQNotesButtons NotesButtonsFor(bool editing);
