/*
 * Shows image or series metadata and notes in a modal window, writes the edits back and prints the
 * notes. Execute needs a series, finds its first and last image and leaves the run to the base
 * class; CreateForm copies the options into the form, ShowModal lends the form to a host window,
 * and FreeForm copies the results back. The form's DoShow loads the information frames, lays them
 * out and opens the page of the mode. The EditingNotes flag governs the form: while it is set, OK
 * does nothing and an ordinary close is refused. Notes are stored by their own Save button,
 * separately from the frames, which are saved by OK.
 */
#include "options/qt/SaveDialog.h"

#include "controls/qt/QtText.h"
#include "coretal/Exceptions.h"
#include "metadata/ImageInfo.h"
#include "options/qt/ImageInfoFrames.h"
#include "settings/Translator.h"

#include <QDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {


constexpr std::uint8_t kErrorType = 2;

// The dialog window around the form: it refuses to close while the notes are
// being edited (Escape and the window's close button end in reject()).
class TSaveDialogHost : public QDialog {
public:
    explicit TSaveDialogHost(TRQSaveDialogForm* form) : Form(form)
    {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setObjectName("TRQSaveDialog");
    }
    // Cancel also ends up here, through OnCloseModal(false). QDialog::done() does not pass through
    // this check, which is how Abort closes the window even while notes are edited.
    void reject() override
    {
        if (!Form || Form->CanClose())
            QDialog::reject();
    }

private:
    TRQSaveDialogForm* Form;
};

// The colours come from the application's default palette, not from the memo's own, so switching
// back and forth restores the normal background.
void SetMemoColour(QPlainTextEdit* memo, bool editable)
{
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, editable ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
    memo->setPalette(palette);
}

}  // namespace

// ---- printing ----

int PrintNotesText(QPrinter& printer, const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    QPainter painter;
    // A printer that cannot be opened counts as 0 pages, the same answer as for empty notes.
    if (!painter.begin(&printer))
        return 0;
    const QFont font = painter.font();
    // Metrics made for the printer are in its device units, the same as the page width and height
    // below.
    const QFontMetricsF metrics(font, &printer);
    const qreal lineHeight = metrics.height();
    const qreal pageWidth = printer.width();
    const qreal pageHeight = printer.height();
    int pages = 1;
    qreal y = 0;
    // Starts a new page when the next line would cross the bottom edge. With a page of 100 and
    // lines of 30, lines go to 0, 30 and 60; the fourth would end at 120 and moves to page 2. The
    // test y > 0 keeps a line taller than the page from leaving an empty page before it.
    auto nextLine = [&] {
        if (y + lineHeight > pageHeight && y > 0) {
            printer.newPage();
            ++pages;
            y = 0;
        }
    };
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        // Text with CR LF line ends would otherwise keep a CR at the end of each line, and a blank
        // line would not count as empty.
        line.remove('\r');
        if (line.isEmpty()) {
            nextLine();
            y += lineHeight;
            continue;
        }
        // Each paragraph is broken at the page width; a word longer than
        // the page is broken anywhere.
        QTextLayout layout(line, font, &printer);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> wrapped;
        for (QTextLine textLine = layout.createLine(); textLine.isValid(); textLine = layout.createLine()) {
            // The width decides where this line ends, so it must be set before the next
            // createLine() call.
            textLine.setLineWidth(pageWidth);
            wrapped.append(textLine);
        }
        layout.endLayout();
        for (QTextLine& textLine : wrapped) {
            nextLine();
            // Drawing adds the line's own offset within its layout; subtracting it puts the line
            // at y on the current page.
            textLine.draw(&painter, QPointF(0, y - textLine.y()));
            y += lineHeight;
        }
    }
    painter.end();
    return pages;
}

// ---- form ----

TRQSaveDialogForm::TRQSaveDialogForm(QWidget* parent) : TRQCustomForm(parent)
{
    setObjectName("TRQSaveDialogForm");
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    TabSheetInfo = new QWidget();
    TabSheetInfo->setObjectName("TabSheetInfo");
    TabSheetNotes = new QWidget();
    TabSheetNotes->setObjectName("TabSheetNotes");
    PageControl->addTab(TabSheetInfo, TranslatedText("Image"));
    PageControl->addTab(TabSheetNotes, TranslatedText("Notes"));
    // Connected after both pages are added: adding the first page already changes the current one,
    // and FocusFirstControl would then run before the frames exist.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { FocusFirstControl(); });

    MemoNotes = new QPlainTextEdit(TabSheetNotes);
    MemoNotes->setObjectName("MemoNotes");
    ButtonEditNotes = new QPushButton(TranslatedText("Edit"), TabSheetNotes);
    ButtonSaveNotes = new QPushButton(TranslatedText("Save"), TabSheetNotes);
    ButtonCancelNoteEdit = new QPushButton(TranslatedText("Cancel"), TabSheetNotes);
    ButtonPrintNotes = new QPushButton(TranslatedText("Print"), TabSheetNotes);
    connect(MemoNotes, &QPlainTextEdit::textChanged, this, [this] { UpdatePrintButton(); });
    connect(ButtonEditNotes, &QPushButton::clicked, this, [this] { SetNotesEditing(true); });
    connect(ButtonSaveNotes, &QPushButton::clicked, this, [this] {
        // Storing has to come first, because leaving the edit state reloads the memo from the XML
        // and would overwrite the typed text. Cancel relies on that same reload to drop the
        // changes.
        StoreNotes();
        SetNotesEditing(false);
    });
    connect(ButtonCancelNoteEdit, &QPushButton::clicked, this, [this] { SetNotesEditing(false); });
    connect(ButtonPrintNotes, &QPushButton::clicked, this, [this] { PrintNotes(); });

    ButtonOK = new QPushButton(TranslatedText("Save"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonOK->setAutoDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    ButtonCancel->setObjectName("ButtonCancel");
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        if (OnCloseModal && CanClose())
            OnCloseModal(false);
    });

    GeneralFrame = new TRQGeneralImageInfoFrame(TabSheetInfo);
    ImagePropertyFrame = new TRQImagePropertyInfoFrame(TabSheetInfo);
    SeriesFrame = new TRQSeriesInfoFrame(TabSheetInfo);
    ExposureFrame = new TRQExposureInfoFrame(TabSheetInfo);
    ToothFrame = new TRQToothInfoFrame(TabSheetInfo);
    // The relay is looked up at each call, so the dialog can set it after the form is constructed;
    // without one the code is left as it came.
    GeneralFrame->OnGetDicomModality = [this](TRQImageType modality, std::string& code) {
        if (DicomModalityRelay)
            DicomModalityRelay(modality, code);
    };
    GeneralFrame->OnModalityChange = [this](TRQGeneralImageInfoFrame*) { ApplyModality(); };
    // A frame that wants the focus may be on the hidden page, so its page is brought to the front
    // first.
    GeneralFrame->OnFocusRequest = [this](TRQInfoFrame*) { ShowInfoPage(); };
    ExposureFrame->OnFocusRequest = [this](TRQInfoFrame*) { ShowInfoPage(); };
    // Keeps a focused notes button from taking over the Enter key from the default button.
    for (QPushButton* button : {ButtonEditNotes, ButtonSaveNotes, ButtonCancelNoteEdit, ButtonPrintNotes})
        button->setAutoDefault(false);
}

TRQSaveDialogForm::~TRQSaveDialogForm() = default;

bool TRQSaveDialogForm::eventFilter(QObject* watched, QEvent* event) { return TRQCustomForm::eventFilter(watched, event); }

void TRQSaveDialogForm::SetDictionaryName(const std::string& name)
{
    GeneralFrame->SetDictionaryName(name);
    ImagePropertyFrame->SetDictionaryName(name);
    SeriesFrame->SetDictionaryName(name);
    ExposureFrame->SetDictionaryName(name);
}

// Reads the XML trees from the series and its images and hands them to the frames. A missing
// series or image gives an empty tree and a count of 0. Each frame receives its read-only flag,
// modality and other settings before its data, which comes last.
void TRQSaveDialogForm::LoadFrames()
{
    ImageCount = Series.Get() ? static_cast<int>(Series->GetImageCount()) : 0;
    SeriesXml = Series.Get() ? Series->GetInfo() : CSafePtr<CXmlTreeNode>();
    FirstImageXml = FirstImage.Get() ? FirstImage->info : CSafePtr<CXmlTreeNode>();
    LastImageXml = LastImage.Get() ? LastImage->info : CSafePtr<CXmlTreeNode>();
    ImageXmls = SeriesImageXmls(Series);
    // LoadedModality stays at this value while Modality follows the user; FreeForm compares the
    // two to set ModalityChanged.
    LoadedModality = Modality = GetImageModality(FirstImageXml);
    const bool seriesMode = ImageCount >= 2;

    GeneralFrame->ReadOnly = ReadOnly;
    GeneralFrame->SetModality(Modality);
    GeneralFrame->SetSeriesMode(seriesMode);
    GeneralFrame->SetAllowedModalities(SaveDialogAllowedModalities(Modality));
    GeneralFrame->SetAllowMissingDateTime(AllowMissingDateTime);
    GeneralFrame->SetXml(SeriesXml, FirstImageXml);

    ImagePropertyFrame->ReadOnly = ReadOnly;
    ImagePropertyFrame->SetModality(Modality);
    ImagePropertyFrame->SetSeriesMode(seriesMode);
    ImagePropertyFrame->SetImage(FirstImage);

    SeriesFrame->ReadOnly = ReadOnly;
    SeriesFrame->SetModality(Modality);
    SeriesFrame->SetSeries(Series, FirstImageXml, LastImageXml);

    ExposureFrame->ReadOnly = ReadOnly;
    ExposureFrame->SetModality(Modality);
    ExposureFrame->SetSeriesMode(seriesMode);
    ExposureFrame->SetLockExistingValues(LockExistingValues);
    ExposureFrame->SetImageXmls(ImageXmls);

    ToothFrame->ReadOnly = ReadOnly;
    ToothFrame->SetModality(Modality);
    ToothFrame->SetToothNumberSystem(ToothNumberSystem);
    ToothFrame->SetToothMapChild(ToothMapChild);
    ToothFrame->SetImageXml(FirstImageXml);
}

void TRQSaveDialogForm::DoShow()
{
    // Must come first: the captions, the layout and the notes below use the trees and the modality
    // it sets.
    LoadFrames();
    ButtonOK->setText(QString::fromStdString(SaveDialogOkCaption(Mode, SeriesXml)));
    ButtonOK->setVisible(!ReadOnly);
    ButtonCancel->setText(QString::fromStdString(SaveDialogCancelCaption(ReadOnly)));
    for (QPushButton* button : {ButtonEditNotes, ButtonSaveNotes, ButtonCancelNoteEdit, ButtonPrintNotes})
        button->setVisible(!ReadOnly);
    setWindowTitle(QString::fromStdString(SaveDialogCaption(Mode, PatientName)));
    ArrangeFrames();
    PageControl->setCurrentWidget(Mode == sdmNotes ? TabSheetNotes : TabSheetInfo);
    // The page change above moves the focus only if the page really changes, so it is set here as
    // well.
    FocusFirstControl();
    // EditingNotes starts as true so that this first call is not taken for a repeat. It loads the
    // notes and puts the buttons into their resting state.
    SetNotesEditing(false);
}

// Collects the current sizes, lets ArrangeSaveDialogFrames compute the places and applies them. It
// runs on show and again after each modality change, since the modality decides which frames are
// visible.
void TRQSaveDialogForm::ArrangeFrames()
{
    TRQArrangeInput in;
    in.Visible = SaveDialogFramesFor(Modality);
    auto size = [](QWidget* widget) { return TRQFrameSize{widget->width(), widget->height()}; };
    in.General = size(GeneralFrame);
    in.ImageProperties = size(ImagePropertyFrame);
    in.Series = size(SeriesFrame);
    in.Exposure = size(ExposureFrame);
    in.Tooth = size(ToothFrame);
    in.PageChrome = {4, PageControl->tabBar()->sizeHint().height() + 4};
    const QSize buttonSize(std::max(75, ButtonOK->sizeHint().width()), ButtonOK->sizeHint().height());
    in.OkButton = {buttonSize.width(), buttonSize.height()};
    in.CancelButton = {std::max(75, ButtonCancel->sizeHint().width()), buttonSize.height()};
    in.ReadOnly = ReadOnly;
    // With a general frame 300 wide and a visible exposure frame of 200, the sheet is 300 + 16 +
    // 210 = 526 wide and the notes buttons start at 526 - 8 - 75 = 443. A hidden exposure frame
    // adds nothing.
    const int sheetWidth = in.General.Width + 16 + (in.Visible.Exposure ? in.Exposure.Width + 10 : 0);
    const int notesButtonWidth = 75;
    in.EditNotesLeft = sheetWidth - 8 - notesButtonWidth;
    const TRQArrangeResult out = ArrangeSaveDialogFrames(in);

    auto place = [](QWidget* widget, const TRQFramePlace& rect) {
        widget->setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
    };
    SeriesFrame->setVisible(in.Visible.Series);
    ExposureFrame->setVisible(in.Visible.Exposure);
    ToothFrame->setVisible(in.Visible.Tooth);
    place(GeneralFrame, out.General);
    place(ImagePropertyFrame, out.ImageProperties);
    place(SeriesFrame, out.Series);
    // setGeometry() stays within a widget's size limits, so a fixed height left from an earlier
    // layout has to be replaced before the frame is placed.
    ExposureFrame->setFixedHeight(out.Exposure.Height);
    place(ExposureFrame, out.Exposure);
    place(ToothFrame, out.Tooth);
    place(PageControl, out.PageControl);
    place(ButtonOK, out.OkButton);
    place(ButtonCancel, out.CancelButton);

    const int sheetHeight = out.PageControl.Height - in.PageChrome.Height;
    MemoNotes->setGeometry(8, 8, out.MemoWidth, sheetHeight - 16);
    // The buttons stand in one column, 4 apart: at a height of 24 their tops are 8, 36, 64 and 92.
    QPushButton* notesButtons[] = {ButtonEditNotes, ButtonSaveNotes, ButtonCancelNoteEdit, ButtonPrintNotes};
    for (int i = 0; i < 4; ++i)
        notesButtons[i]->setGeometry(in.EditNotesLeft, 8 + i * (buttonSize.height() + 4), notesButtonWidth,
                                     buttonSize.height());
    // The host's layout takes its fixed size from the form, so the window grows or shrinks along
    // with it.
    setFixedSize(out.Client.Width, out.Client.Height);
}

// Called when the user picks another modality in the general frame, which therefore is the source
// and not a receiver here.
void TRQSaveDialogForm::ApplyModality()
{
    Modality = GeneralFrame->GetModality();
    ImagePropertyFrame->SetModality(Modality);
    SeriesFrame->SetModality(Modality);
    ExposureFrame->SetModality(Modality);
    ToothFrame->SetModality(Modality);
    ArrangeFrames();
}

void TRQSaveDialogForm::ShowInfoPage() { PageControl->setCurrentWidget(TabSheetInfo); }

bool TRQSaveDialogForm::FocusFirstControl()
{
    if (PageControl->currentWidget() == TabSheetNotes) {
        MemoNotes->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // isHidden() is true only for frames hidden on purpose, so the search also works before the
    // window is on screen. The first frame that accepts the focus ends it; false means that none
    // did.
    for (TRQInfoFrame* frame : std::initializer_list<TRQInfoFrame*>{GeneralFrame, ImagePropertyFrame, SeriesFrame,
                                                                    ExposureFrame, ToothFrame})
        if (!frame->isHidden() && frame->FocusFirst())
            return true;
    return false;
}

void TRQSaveDialogForm::ButtonOKClick()
{
    if (EditingNotes)
        return;
    // All visible frames must pass before any is saved, so a rejected value leaves no half-written
    // metadata. Hidden frames are not validated, as the user could not correct them.
    for (TRQInfoFrame* frame : std::initializer_list<TRQInfoFrame*>{GeneralFrame, ImagePropertyFrame, SeriesFrame,
                                                                    ExposureFrame, ToothFrame})
        if (!frame->isHidden() && !frame->Validate())
            return;
    // Unlike the validation, saving includes the hidden frames.
    for (TRQInfoFrame* frame : std::initializer_list<TRQInfoFrame*>{GeneralFrame, ImagePropertyFrame, SeriesFrame,
                                                                    ExposureFrame, ToothFrame})
        frame->Save();
    // Kept in the form until FreeForm hands it to the dialog; after a cancel the dialog gets its
    // old value back.
    ToothMapChild = ToothFrame->GetToothMapChild();
    if (OnCloseModal)
        OnCloseModal(true);
}

void TRQSaveDialogForm::SetNotesEditing(bool editing)
{
    // A repeated call must not go on: with false it would reload the memo, with true it would move
    // the focus.
    if (editing == EditingNotes)
        return;
    EditingNotes = editing;
    const TRQNotesButtons buttons = NotesButtonsFor(editing);
    ButtonEditNotes->setEnabled(buttons.Edit);
    ButtonSaveNotes->setEnabled(buttons.Save);
    ButtonCancelNoteEdit->setEnabled(buttons.Cancel);
    ButtonOK->setEnabled(buttons.DialogButtons);
    ButtonCancel->setEnabled(buttons.DialogButtons);
    MemoNotes->setReadOnly(buttons.MemoReadOnly);
    // The pages cannot be switched while the notes are edited.
    PageControl->tabBar()->setEnabled(!editing);
    SetMemoColour(MemoNotes, editing);
    if (editing) {
        if (PageControl->currentWidget() == TabSheetNotes)
            MemoNotes->setFocus(Qt::OtherFocusReason);
    } else {
        LoadNotes();
    }
    UpdatePrintButton();
}

void TRQSaveDialogForm::LoadNotes()
{
    // Reads for the current modality, which the user may have changed since loading. Setting the
    // text also updates the print button through textChanged.
    MemoNotes->setPlainText(QString::fromStdString(LoadSaveDialogNotes(Modality, SeriesXml, FirstImageXml)));
}

void TRQSaveDialogForm::StoreNotes()
{
    StoreSaveDialogNotes(Modality, SeriesXml, FirstImageXml, MemoNotes->toPlainText().toStdString());
}

void TRQSaveDialogForm::UpdatePrintButton() { ButtonPrintNotes->setEnabled(!MemoNotes->toPlainText().isEmpty()); }

void TRQSaveDialogForm::PrintNotes()
{
    const QString text = MemoNotes->toPlainText();
    // Blanks alone enable the print button but print nothing, so the user is not asked for a
    // printer.
    if (text.trimmed().isEmpty())
        return;
    QPrinter printer;
    bool confirmed = false;
    if (OnConfirmPrint) {
        confirmed = OnConfirmPrint(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        // Published while the nested loop runs, so that AbortModal can close the print dialog;
        // cleared before the local dialog goes away.
        PrintDialog = &dialog;
        confirmed = dialog.exec() == QDialog::Accepted;
        PrintDialog = nullptr;
    }
    if (confirmed)
        PrintNotesText(printer, text);
}

bool TRQSaveDialogForm::AbortModal()
{
    // The print dialog runs its own loop inside the form's and has to end first. Its rejection
    // leaves confirmed false, so nothing is printed.
    if (PrintDialog)
        PrintDialog->reject();
    return TRQCustomForm::AbortModal();
}

// ---- dialog ----

TRQSaveDialog::TRQSaveDialog() { InitializeDefaults(); }

// Called here because this class's FreeForm override can no longer be reached from a base
// destructor.
TRQSaveDialog::~TRQSaveDialog() { FreeForm(); }

void TRQSaveDialog::GetDefaultSizeInfo(TRQSizeInfo& info) { info = TRQSizeInfo(100, 100, 640, 480, false); }

// Execute has already found the first and last image when the base class run gets here. The form
// works on these copies, and only FreeForm brings values back.
bool TRQSaveDialog::CreateForm()
{
    auto* form = new TRQSaveDialogForm();
    SetForm(form);
    form->SetDictionaryName(DictionaryName);
    form->Mode = Mode;
    form->ReadOnly = ReadOnly;
    form->ToothNumberSystem = ToothNumberSystem;
    form->ToothMapChild = ToothMapChild;
    form->LockExistingValues = LockExistingValues;
    form->AllowMissingDateTime = AllowMissingDateTime;
    form->Series = Series;
    form->PatientName = PatientName;
    form->FirstImage = FirstImage;
    form->LastImage = LastImage;
    form->DicomModalityRelay = [this](TRQImageType modality, std::string& code) {
        // Cleared first, so that a missing or silent handler yields an empty code and not an old
        // one.
        code.clear();
        if (OnGetDicomModality)
            OnGetDicomModality(this, modality, code);
    };
    return true;
}

bool TRQSaveDialog::FreeForm()
{
    // The results must be read before the base class lets go of the form. Without an open form
    // both fields keep their values.
    if (TRQSaveDialogForm* form = OpenForm()) {
        ToothMapChild = form->ToothMapChild;
        ModalityChanged = form->Modality != form->LoadedModality;
    }
    return TRQCustomModalDialog::FreeForm();
}

int TRQSaveDialog::ShowModal()
{
    TRQSaveDialogForm* form = OpenForm();
    // The window's place is the dialog's (the form sits at the window's
    // corner and reports that place while it runs).
    const QPoint place(SizeInfo.Left, SizeInfo.Top);
    // The host lives on the stack and only borrows the form, which has to outlive it for FreeForm.
    TSaveDialogHost dialog(form);
    Host = &dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(form);
    form->OnCloseModal = [&dialog](bool ok) {
        if (ok)
            dialog.accept();
        else
            dialog.reject();
    };
    form->DoShow();
    // The form is a child widget here, so its own title is not displayed and is copied to the
    // window.
    dialog.setWindowTitle(form->windowTitle());
    dialog.move(place);
    // Runs once exec() is processing events; focus set before the window is shown may not hold.
    QTimer::singleShot(0, &dialog, [this, form] {
        form->FocusFirstControl();
        if (OnFormShown)
            OnFormShown(*form);
    });
    const int result = dialog.exec();
    // Read back after the run, so the next one opens where the user left the window.
    SizeInfo.Left = dialog.x();
    SizeInfo.Top = dialog.y();
    // The callback refers to the local host and must not outlive it.
    form->OnCloseModal = nullptr;
    form->hide();
    // Takes the form out of the host before the host is destroyed; as its child it would be
    // deleted too, leaving the dialog with a dangling pointer.
    form->setParent(nullptr);
    Host = nullptr;
    return result;
}

bool TRQSaveDialog::Execute()
{
    ModalityChanged = false;
    // A missing series is reported through DoError and answered with false, before any form is
    // created.
    if (!Series.Get()) {
        DoError(TRQError("Dialog cannot be opened. Series is missing.", kErrorType, "TRQSaveDialog", "Execute", "",
                         false));
        return false;
    }
    if (!FindFirstAndLastImages()) {
        // This drops the series too, so SetSeries is needed before the next Execute.
        ReleaseData();
        return false;
    }
    return TRQCustomModalDialog::Execute();
}

bool TRQSaveDialog::Abort()
{
    // Ends a nested print dialog first, then the host. Result 3 is neither accepted nor rejected,
    // which sets an abort apart from a cancel. Without an open form there is nothing to end and
    // the answer is true as well.
    if (TRQSaveDialogForm* form = OpenForm()) {
        form->AbortModal();
        if (Host)
            Host->done(3);
        return true;
    }
    return true;
}

bool TRQSaveDialog::FindFirstAndLastImages()
{
    const std::string component = "TRQSaveDialog";
    try {
        // The leading :: selects the free function; without it the name would mean this method.
        // Its plain false is passed on without an error report; only exceptions are reported,
        // under the name of Execute.
        return ::FindFirstAndLastImages(Series, FirstImage, LastImage);
    } catch (const eExcptAnyWithDescStack& e) {
        DoError(TRQError(e, kErrorType, component, "Execute", "", false));
    } catch (const eExcptAny& e) {
        DoError(TRQError(e, kErrorType, component, "Execute", "", false));
    } catch (const TRQDatabaseException& e) {
        DoError(TRQError(e, kErrorType, component, "Execute", "", false));
    } catch (const std::exception& e) {
        DoError(TRQError(e, kErrorType, component, "Execute", "", false));
    } catch (...) {
        DoError(TRQError("Unknown exception.", kErrorType, component, "Execute", "", false));
    }
    // After an exception one image may already be set, so both are emptied.
    FirstImage = CSafePtr<CImage>();
    LastImage = CSafePtr<CImage>();
    return false;
}

void TRQSaveDialog::ReleaseData()
{
    FirstImage = CSafePtr<CImage>();
    LastImage = CSafePtr<CImage>();
    Series = CSafePtr<CImageSeries>();
}
