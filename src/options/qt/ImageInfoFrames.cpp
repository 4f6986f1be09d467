/*
 * Shows the details of an image or series in a set of small frames, some of them editable. Each
 * frame hands its XML, image or series to its Info object, which works out texts and flags, and a
 * show method copies these into the widgets. A change of modality takes the same path, but redraws
 * just when Info reports it and something is loaded. In the editable date, time and exposure
 * frames, Validate and Save each read the typed input anew and pass it to Info; Validate also
 * moves the focus to the faulty field. ReadOnly is copied into Info at loading, so it has to be
 * set before the data.
 */
#include "options/qt/ImageInfoFrames.h"

#include "controls/qt/QtText.h"
#include "controls/DateTimeEditLogic.h"
#include "controls/qt/DateEdits.h"
#include "controls/qt/RQDialogs.h"
#include "settings/Translator.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {


// A read-only field in the button-face colour that takes no focus.
QLineEdit* InfoEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
    return edit;
}

// The window colour for an editable control, the button face otherwise; an
// editable control is a tab stop.
void SetEditable(QWidget* control, bool editable)
{
    // The editable colour comes from a default palette and not from the control, whose own Base
    // may already be the button colour from an earlier call. Read-only itself is set by the
    // callers; the focus policy set here is what FocusControl tests.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, editable ? QPalette().color(QPalette::Base) : palette.color(QPalette::Button));
    control->setPalette(palette);
    control->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

// Signals are blocked so that filling in a value does not pass for an edit by the user.
void SetLineEdit(QLineEdit* edit, const std::string& text)
{
    QSignalBlocker block(edit);
    edit->setText(ToQString(text));
}

// Puts a captioned box over the whole frame and returns its grid through the last parameter.
// Controls that the callers create with the frame as parent become children of the box once they
// are added to this grid.
QGroupBox* FrameBox(QWidget* frame, const char* caption, QGridLayout*& grid)
{
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(TranslatedText(caption), frame);
    outer->addWidget(box);
    grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    return box;
}

}  // namespace

// ---- messages ----

void TRQInfoFrameMessageBoxes::Warning(const std::string& text)
{
    ShowMessageDialog(text, mtWarning, ButtonBit(mbOK));
}

bool TRQInfoFrameMessageBoxes::Question(const std::string& text)
{
    // Any answer other than Yes counts as no.
    return ShowMessageDialog(text, mtWarning, mbYesNo) == mrYes;
}

// One object, created at the first call and shared by all frames that keep the default. Frames
// store its address, so it has to live as long as the program.
IRQInfoFrameMessages& DefaultInfoFrameMessages()
{
    static TRQInfoFrameMessageBoxes boxes;
    return boxes;
}

// ---- common ----

TRQInfoFrame::TRQInfoFrame(QWidget* parent) : QWidget(parent), Messages(&DefaultInfoFrameMessages()) {}

// Returns false and changes nothing if the control cannot take the focus, which lets FocusFirst
// try one control after another.
bool TRQInfoFrame::FocusControl(QWidget* control)
{
    // isVisibleTo asks whether the control would show if its window did, so this also works before
    // the window is on screen.
    if (!control || control->focusPolicy() == Qt::NoFocus || !control->isEnabled() || !control->isVisibleTo(window()))
        return false;
    // Called before the focus moves, so that whatever the handler does for this frame is done by
    // then.
    if (OnFocusRequest)
        OnFocusRequest(this);
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- general frame ----

TRQGeneralImageInfoFrame::TRQGeneralImageInfoFrame(QWidget* parent) : TRQInfoFrame(parent)
{
    setObjectName("TRQGeneralImageInfoFrame");
    QGridLayout* grid = nullptr;
    FrameBox(this, "General info", grid);
    EditProgram = InfoEdit(this);
    ComboBoxModality = new QComboBox(this);
    DateEdit = new TDateEditPicker(this);
    // The hint is looked up as a translation key, so the text shown depends on the language.
    DateEdit->SetHint(Translate("%DATEFORMAT%"));
    TimeEdit = new TTimeEdit(this);
    const char* captions[] = {"Imaging program", "Modality", "Date", "Time"};
    QWidget* controls[] = {EditProgram, ComboBoxModality, DateEdit, TimeEdit};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(TranslatedText(captions[row]), this), row, 0);
        grid->addWidget(controls[row], row, 1);
    }
    grid->setColumnStretch(1, 1);
    // activated comes from the user's choice and not from setCurrentIndex, so ShowValues does not
    // trigger it. It also fires when the same entry is chosen again.
    connect(ComboBoxModality, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ComboBoxModalityChange(index); });
    setFixedSize(310, 140);
}

// Moves just the combo box to the new index. A full ShowValues would overwrite a date or time that
// is typed but not yet saved.
void TRQGeneralImageInfoFrame::SetModality(TRQImageType modality)
{
    if (Info.SetModality(modality) && Info.Loaded) {
        QSignalBlocker block(ComboBoxModality);
        ComboBoxModality->setCurrentIndex(Info.ModalityIndex);
    }
}

void TRQGeneralImageInfoFrame::SetXml(const CSafePtr<CXmlTreeNode>& seriesXml, const CSafePtr<CXmlTreeNode>& imageXml)
{
    // The settings go in before the XML so that Info has them while it reads. A later change of
    // the frame's ReadOnly or handler reaches Info at the next SetXml.
    Info.ReadOnly = ReadOnly;
    Info.OnGetDicomModality = OnGetDicomModality;
    Info.SetXml(seriesXml, imageXml);
    ShowValues();
}

void TRQGeneralImageInfoFrame::ShowValues()
{
    SetLineEdit(EditProgram, Info.ProgramText);
    {
        QSignalBlocker block(ComboBoxModality);
        ComboBoxModality->clear();
        for (const std::string& item : Info.ModalityItems)
            ComboBoxModality->addItem(ToQString(item));
        // Comes after the refill, because clear() drops the selection. An index of -1 leaves the
        // box without one.
        ComboBoxModality->setCurrentIndex(Info.ModalityIndex);
    }
    // With an image loaded Info decides; without one the box follows ReadOnly alone.
    const bool comboEnabled = Info.GetImageXml().Get() ? Info.ModalityEnabled : !ReadOnly;
    ComboBoxModality->setEnabled(comboEnabled);

    // Text that is no real date, such as an empty string or month 13, gives an invalid QDate and
    // is shown as an empty field.
    const QDate date = QDate::fromString(ToQString(Info.DateIso), "yyyy-MM-dd");
    if (date.isValid())
        DateEdit->SetDate(date);
    else
        DateEdit->SetDateString(std::string());
    // Info keeps the time as HH:mm:ss, so 14:05:09 is split into its parts and written again in
    // the format of the edit. Unreadable or missing time shows as empty.
    const QTime time = QTime::fromString(ToQString(Info.TimeIso), "HH:mm:ss");
    TimeEdit->SetTimeString(time.isValid()
                                ? FormatTimeText(TRQTime{time.hour(), time.minute(), time.second()}, TimeEdit->Format())
                                : std::string());
    // One flag governs date and time together. The picker's button is disabled too, since a
    // read-only edit alone would still let the calendar be opened from it.
    const bool editable = !Info.DateReadOnly;
    DateEdit->Edit()->setReadOnly(!editable);
    DateEdit->Button()->setEnabled(editable);
    SetEditable(DateEdit->Edit(), editable);
    TimeEdit->setReadOnly(!editable);
    SetEditable(TimeEdit, editable);
}

void TRQGeneralImageInfoFrame::ComboBoxModalityChange(int index)
{
    // Info takes the new index first, so a handler that asks it for the modality gets the new one.
    Info.SelectIndex(index);
    if (OnModalityChange)
        OnModalityChange(this);
}

// Turns both edits into flags and ISO texts, with three cases for each: empty, valid with its
// text, or neither. Letters typed as a date give DateEmpty false, DateValid false and no DateIso,
// which lets Info tell a wrong entry from a missing one.
TRQDateTimeInput TRQGeneralImageInfoFrame::Input() const
{
    // The edits check themselves before their state is read below.
    DateEdit->CheckDateEdit();
    TimeEdit->CheckTimeEdit();
    TRQDateTimeInput input;
    input.DateEmpty = DateEdit->IsEmpty();
    input.DateValid = !input.DateEmpty && DateEdit->IsValid() && DateEdit->GetDate().isValid();
    if (input.DateValid)
        input.DateIso = DateEdit->GetDate().toString("yyyy-MM-dd").toStdString();
    input.TimeEmpty = TimeEdit->IsEmpty();
    input.TimeValid = !input.TimeEmpty && TimeEdit->IsValid();
    if (input.TimeValid)
        input.TimeIso = TimeEdit->GetTime().toString("HH:mm:ss").toStdString();
    return input;
}

// Info judges the input and speaks to the user through Messages, which therefore must not be null.
// This method adds the focus on the field that failed.
bool TRQGeneralImageInfoFrame::Validate()
{
    switch (Info.Validate(Input(), *Messages)) {
    case TRQGeneralImageInfo::vDateFailed: FocusControl(DateEdit->Edit()); return false;
    case TRQGeneralImageInfo::vTimeFailed: FocusControl(TimeEdit); return false;
    default: return true;
    }
}

// Does not call Validate; the caller has to do that first if the input is to be checked with
// messages.
bool TRQGeneralImageInfoFrame::Save() { return Info.Save(Input()); }

// Stops at the first control that takes the focus. A disabled combo box and read-only edits, whose
// policy is NoFocus, are passed over.
bool TRQGeneralImageInfoFrame::FocusFirst()
{
    return FocusControl(ComboBoxModality) || FocusControl(DateEdit->Edit()) || FocusControl(TimeEdit);
}

// ---- image properties ----

TRQImagePropertyInfoFrame::TRQImagePropertyInfoFrame(QWidget* parent) : TRQInfoFrame(parent)
{
    setObjectName("TRQImagePropertyInfoFrame");
    QGridLayout* grid = nullptr;
    FrameBox(this, "Image properties", grid);
    EditWidth = InfoEdit(this);
    EditHeight = InfoEdit(this);
    EditResolution = InfoEdit(this);
    EditFormat = InfoEdit(this);
    EditMinPixelVal = InfoEdit(this);
    EditMaxPixelVal = InfoEdit(this);
    // Kept as members, unlike the other captions, because ShowValues greys them out together with
    // their fields.
    LabelMinPixelVal = new QLabel(TranslatedText("Min pixel value"), this);
    LabelMaxPixelVal = new QLabel(TranslatedText("Max pixel value"), this);
    grid->addWidget(new QLabel(TranslatedText("Width"), this), 0, 0);
    grid->addWidget(EditWidth, 0, 1);
    grid->addWidget(new QLabel(TranslatedText("Height"), this), 0, 2);
    grid->addWidget(EditHeight, 0, 3);
    grid->addWidget(new QLabel(TranslatedText("Depth"), this), 1, 0);
    grid->addWidget(EditResolution, 1, 1);
    grid->addWidget(new QLabel(TranslatedText("File format"), this), 1, 2);
    grid->addWidget(EditFormat, 1, 3);
    grid->addWidget(LabelMinPixelVal, 2, 0);
    grid->addWidget(EditMinPixelVal, 2, 1);
    grid->addWidget(LabelMaxPixelVal, 2, 2);
    grid->addWidget(EditMaxPixelVal, 2, 3);
    setFixedSize(310, 110);
}

void TRQImagePropertyInfoFrame::SetModality(TRQImageType modality)
{
    // Before an image is loaded the modality is just stored in Info; SetImage shows the result
    // later.
    if (Info.SetModality(modality) && Info.Loaded)
        ShowValues();
}

void TRQImagePropertyInfoFrame::SetSeriesMode(bool value)
{
    if (Info.SetSeriesMode(value) && Info.Loaded)
        ShowValues();
}

void TRQImagePropertyInfoFrame::SetImage(const CSafePtr<CImage>& image)
{
    Info.SetImage(image);
    ShowValues();
}

void TRQImagePropertyInfoFrame::ShowValues()
{
    SetLineEdit(EditWidth, Info.WidthText);
    SetLineEdit(EditHeight, Info.HeightText);
    SetLineEdit(EditResolution, Info.DepthText);
    SetLineEdit(EditFormat, Info.FormatText);
    SetLineEdit(EditMinPixelVal, Info.ShownMin);
    SetLineEdit(EditMaxPixelVal, Info.ShownMax);
    EditMinPixelVal->setToolTip(ToQString(Info.MinHint));
    EditMaxPixelVal->setToolTip(ToQString(Info.MaxHint));
    // The range fields are disabled and not hidden, so the grid keeps its layout when there is no
    // range to show.
    for (QWidget* control :
         std::initializer_list<QWidget*>{EditMinPixelVal, EditMaxPixelVal, LabelMinPixelVal, LabelMaxPixelVal})
        control->setEnabled(Info.RangeShown);
}

// ---- series frame ----

TRQSeriesInfoFrame::TRQSeriesInfoFrame(QWidget* parent) : TRQInfoFrame(parent)
{
    setObjectName("TRQSeriesInfoFrame");
    QGridLayout* grid = nullptr;
    FrameBox(this, "Series properties", grid);
    EditVTAreaName = InfoEdit(this);
    EditInfo1 = InfoEdit(this);
    EditNumberOfImages = InfoEdit(this);
    LabelInfo1 = new QLabel(TranslatedText("Reconstruction program"), this);
    // QLabel has no double-click signal, so the frame watches the label's events in eventFilter.
    LabelInfo1->installEventFilter(this);
    grid->addWidget(new QLabel(TranslatedText("Region of Interest"), this), 0, 0);
    grid->addWidget(EditVTAreaName, 0, 1);
    grid->addWidget(LabelInfo1, 1, 0);
    grid->addWidget(EditInfo1, 1, 1);
    grid->addWidget(new QLabel(TranslatedText("Number of images"), this), 2, 0);
    grid->addWidget(EditNumberOfImages, 2, 1);
    grid->setColumnStretch(1, 1);
    setFixedSize(310, 110);
}

void TRQSeriesInfoFrame::SetModality(TRQImageType modality)
{
    if (Info.SetModality(modality) && Info.Loaded)
        ShowValues();
}

void TRQSeriesInfoFrame::SetSeries(const CSafePtr<CImageSeries>& series, const CSafePtr<CXmlTreeNode>& firstImageXml,
                                   const CSafePtr<CXmlTreeNode>& lastImageXml)
{
    Info.SetSeries(series, firstImageXml, lastImageXml);
    ShowValues();
}

void TRQSeriesInfoFrame::ShowValues()
{
    SetLineEdit(EditVTAreaName, Info.AreaText);
    SetLineEdit(EditNumberOfImages, Info.NumberOfImagesText);
    // Replaces the caption from the constructor: the row changes its meaning with what Info holds,
    // and may be hidden altogether below.
    LabelInfo1->setText(ToQString(Info.Info1Caption));
    SetLineEdit(EditInfo1, Info.Info1Text);
    LabelInfo1->setVisible(Info.Info1Visible);
    EditInfo1->setVisible(Info.Info1Visible);
}

bool TRQSeriesInfoFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is acted on but not consumed; it goes on to the base class and the label
    // like other events.
    if (watched == LabelInfo1 && event->type() == QEvent::MouseButtonDblClick)
        LabelInfo1DblClick();
    return TRQInfoFrame::eventFilter(watched, event);
}

void TRQSeriesInfoFrame::LabelInfo1DblClick()
{
    // The row serves other modalities with other contents; a parameter list is looked up for
    // reconstructions alone.
    if (Info.Modality != rqitReconstruction)
        return;
    try {
        const std::string xml = Info.RecoProgramXml();
        // Without a program text no empty form is opened.
        if (xml.empty())
            return;
        TRQRecoProgramParamForm form(this);
        form.SetRecoProgramXml(xml);
        form.exec();
    } catch (...) {
        // The parameter list is a courtesy: a failure to show it is not reported.
    }
}

// ---- reconstruction program form ----

TRQRecoProgramParamForm::TRQRecoProgramParamForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TRQRecoProgramParamForm");
    setWindowTitle(TranslatedText("Reconstuction Program"));
    // Naming the window flags one by one leaves out the buttons that are not listed, such as
    // minimise and maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(250, 250);
    resize(260, 300);
    ListViewParams = new QTreeWidget(this);
    ListViewParams->setRootIsDecorated(false);
    ListViewParams->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewParams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewParams->setHeaderLabels({TranslatedText("Parameter"), TranslatedText("Value")});
    ListViewParams->header()->setMinimumSectionSize(20);
    ListViewParams->setColumnWidth(0, 150);
    ListViewParams->setColumnWidth(1, 80);
    ButtonClose = new QPushButton(TranslatedText("Close"), this);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TRQRecoProgramParamForm::SetRecoProgramXml(const std::string& text)
{
    // The same text again leaves the list as it is, with its selection and scroll position.
    if (text == RecoProgramXml)
        return;
    RecoProgramXml = text;
    FillParameters();
}

// Rebuilds the list from the stored XML, with updates off so that it repaints once and not for
// each row.
void TRQRecoProgramParamForm::FillParameters()
{
    ListViewParams->setUpdatesEnabled(false);
    ListViewParams->clear();
    // An item created with the tree as its parent adds itself and belongs to the tree, which
    // deletes it in the next clear().
    for (const auto& [parameter, value] : RecoProgramParameters(RecoProgramXml))
        new QTreeWidgetItem(ListViewParams, QStringList{ToQString(parameter), ToQString(value)});
    ListViewParams->setUpdatesEnabled(true);
}

// Places both widgets by hand, since the form has no layout. In a form 260 wide and 300 high with
// a button 24 high, the button starts at 300 - 8 - 24 = 268 and the list gets 268 - 16 = 252,
// ending at 260, 8 above the button.
void TRQRecoProgramParamForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QSize button = ButtonClose->sizeHint();
    ButtonClose->setGeometry((width() - button.width()) / 2, height() - 8 - button.height(), button.width(),
                             button.height());
    // Uses the button's new position, so it has to follow the line that sets it.
    ListViewParams->setGeometry(8, 8, width() - 16, ButtonClose->y() - 16);
}

// ---- tooth frame ----

TRQToothInfoMapFactory& ToothInfoMapFactory()
{
    // Returned by reference so that other code can install a factory. The frame's constructor
    // reads it once: one installed later has no effect on frames that already exist.
    static TRQToothInfoMapFactory factory;
    return factory;
}

TRQToothInfoFrame::TRQToothInfoFrame(QWidget* parent) : TRQInfoFrame(parent)
{
    setObjectName("TRQToothInfoFrame");
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setLineWidth(2);
    // Without a factory the frame works without a map. That is why the methods below test Map
    // before they use it.
    if (ToothInfoMapFactory())
        Map = ToothInfoMapFactory()(Panel);
    if (Map) {
        Map->move(0, 0);
        Map->OnToothMouseDown = [this](bool left, int tooth) {
            // Info decides whether the click changes anything, for instance in a read-only frame,
            // and then just the clicked tooth is redrawn from its state.
            if (Info.ToothMouseDown(left, tooth) && Map)
                Map->SetToothChecked(tooth, Info.Checked[static_cast<std::size_t>(tooth)]);
        };
    }
    RadioButtonDeciduousTeeth = new QRadioButton(TranslatedText("Deciduous"), Panel);
    RadioButtonPermanentTeeth = new QRadioButton(TranslatedText("Permanent"), Panel);
    PopupMenuMapType = new QMenu(this);
    MenuItemDeciduous = PopupMenuMapType->addAction(TranslatedText("Deciduous"));
    MenuItemPermanent = PopupMenuMapType->addAction(TranslatedText("Permanent"));
    MenuItemDeciduous->setCheckable(true);
    MenuItemPermanent->setCheckable(true);
    // clicked and triggered come from the user and not from setChecked, so SyncMapTypeControls
    // does not lead back here.
    connect(RadioButtonDeciduousTeeth, &QRadioButton::clicked, this, [this] { SetToothMapChild(true); });
    connect(RadioButtonPermanentTeeth, &QRadioButton::clicked, this, [this] { SetToothMapChild(false); });
    connect(MenuItemDeciduous, &QAction::triggered, this, [this] { SetToothMapChild(true); });
    connect(MenuItemPermanent, &QAction::triggered, this, [this] { SetToothMapChild(false); });
    // Needs all four controls to exist, so it comes after the last of them.
    SyncMapTypeControls();
    resize(310, 170);
    setFixedHeight(170);
}

void TRQToothInfoFrame::SetModality(TRQImageType modality)
{
    if (Info.SetModality(modality) && Info.Loaded)
        ShowTeeth();
}

void TRQToothInfoFrame::SetImageXml(const CSafePtr<CXmlTreeNode>& imageXml)
{
    // Set before the XML, so that Info has it while loading.
    Info.ReadOnly = ReadOnly;
    Info.SetImageXml(imageXml);
    ShowTeeth();
}

void TRQToothInfoFrame::ShowTeeth()
{
    if (!Map)
        return;
    Map->SetTomographyDisplay(Info.TomographyDisplay);
    // Tooth and area numbers index Info's arrays directly. Areas count from 1 to 14, so slot 0 of
    // Highlighted is not read.
    for (int tooth = TRQToothInfo::kFirstTooth; tooth <= TRQToothInfo::kLastTooth; ++tooth)
        Map->SetToothChecked(tooth, Info.Checked[static_cast<std::size_t>(tooth)]);
    for (int area = 1; area <= 14; ++area)
        Map->SetAreaHighlighted(area, Info.Highlighted[static_cast<std::size_t>(area)]);
}

void TRQToothInfoFrame::SetToothNumberSystem(TRQToothNumberSystem system)
{
    if (Map)
        Map->SetNumberSystem(system);
}

// If there is a map, its own state counts; the ChildMap field answers for a frame without one.
bool TRQToothInfoFrame::GetToothMapChild() const { return Map ? Map->GetChildMap() : ChildMap; }

// The common path for radio buttons, menu entries and callers. The controls are set again at the
// end even if the type stays the same, because choosing a ticked menu entry unticks it in Qt.
void TRQToothInfoFrame::SetToothMapChild(bool child)
{
    ChildMap = child;
    if (Map)
        Map->SetChildMap(child);
    SyncMapTypeControls();
}

void TRQToothInfoFrame::SyncMapTypeControls()
{
    const bool child = GetToothMapChild();
    QSignalBlocker a(RadioButtonDeciduousTeeth), b(RadioButtonPermanentTeeth);
    // The two radio buttons are exclusive as children of one panel. Clearing the checked one does
    // nothing by itself; it goes off when the other is set, so both calls together give the right
    // state in either direction.
    RadioButtonDeciduousTeeth->setChecked(child);
    RadioButtonPermanentTeeth->setChecked(!child);
    MenuItemDeciduous->setChecked(child);
    MenuItemPermanent->setChecked(!child);
}

bool TRQToothInfoFrame::Save() { return Info.Save(); }

// Works in a fixed order: the panel fills the frame, the radio buttons go to its right edge, and
// the map takes what is left beside them.
void TRQToothInfoFrame::resizeEvent(QResizeEvent* event)
{
    TRQInfoFrame::resizeEvent(event);
    Panel->setGeometry(rect());
    // Both buttons get the width of the wider one, so that they line up whatever the language.
    const int radioWidth = std::max(RadioButtonDeciduousTeeth->sizeHint().width(),
                                    RadioButtonPermanentTeeth->sizeHint().width());
    const int radioLeft = Panel->width() - radioWidth - 8;
    const int middle = Panel->height() / 2;
    // They sit 4 above and 4 below the middle: at a height of 170 the upper one ends at 81 and the
    // lower one starts at 89.
    RadioButtonDeciduousTeeth->setGeometry(radioLeft, middle - 4 - RadioButtonDeciduousTeeth->sizeHint().height(),
                                           radioWidth, RadioButtonDeciduousTeeth->sizeHint().height());
    RadioButtonPermanentTeeth->setGeometry(radioLeft, middle + 4, radioWidth,
                                           RadioButtonPermanentTeeth->sizeHint().height());
    ScaleMap();
}

// Fits the map into the space left of the radio buttons, keeping its proportions and centring it.
void TRQToothInfoFrame::ScaleMap()
{
    if (!Map)
        return;
    const QSize original = Map->OriginalMapSize();
    // An empty size would mean a division by zero below.
    if (original.isEmpty())
        return;
    const int radioLeft = RadioButtonDeciduousTeeth->x();
    // The smaller factor wins, with a margin of 8 in total each way. For a panel 170 high, buttons
    // starting at 220 and a map of 400 x 200, the factors are 162 / 200 = 0.81 and 212 / 400 =
    // 0.53; the map becomes 212 x 106 and is placed at 4, 32.
    const double scale = std::min(double(Panel->height() - 8) / original.height(), double(radioLeft - 8) / original.width());
    // A panel too small for the margins gives zero or less, and the map then keeps its last
    // geometry.
    if (scale <= 0)
        return;
    const int width = static_cast<int>(std::lround(original.width() * scale));
    const int height = static_cast<int>(std::lround(original.height() * scale));
    Map->setGeometry((radioLeft - width) / 2, (Panel->height() - height) / 2, width, height);
}

// ---- exposure frame ----

TRQExposureInfoFrame::TRQExposureInfoFrame(QWidget* parent) : TRQInfoFrame(parent)
{
    setObjectName("TRQExposureInfoFrame");
    QGridLayout* grid = nullptr;
    FrameBox(this, "Exposure values", grid);
    EditVoltage = new QLineEdit(this);
    EditCurrent = new QLineEdit(this);
    EditExposureTime = new QLineEdit(this);
    EditDAP = new QLineEdit(this);
    const char* captions[] = {"Voltage (kV)", "Current (mA)", "Exposure time (s)", "DAP (mGycm\u00b2)"};
    QLineEdit* edits[] = {EditVoltage, EditCurrent, EditExposureTime, EditDAP};
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(new QLabel(TranslatedText(captions[row]), this), row, 0);
        grid->addWidget(edits[row], row, 1);
    }
    // These three captions are first texts; ShowValues replaces them with those of Info.
    LabelInfo1 = new QLabel(TranslatedText("Image number"), this);
    LabelInfo3 = new QLabel(TranslatedText("Exposure control"), this);
    LabelInfo4 = new QLabel(TranslatedText("Nasio"), this);
    EditInfo1 = InfoEdit(this);
    EditInfo3 = InfoEdit(this);
    EditInfo4 = InfoEdit(this);
    EditWideInfo = InfoEdit(this);
    grid->addWidget(LabelInfo1, 4, 0);
    grid->addWidget(EditInfo1, 4, 1);
    grid->addWidget(LabelInfo3, 5, 0);
    grid->addWidget(EditInfo3, 5, 1);
    grid->addWidget(LabelInfo4, 6, 0);
    grid->addWidget(EditInfo4, 6, 1);
    grid->addWidget(EditWideInfo, 7, 0, 1, 2);
    // The empty row below the last one takes the surplus height, so the fields stay together at
    // the top.
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    resize(280, 256);
    setFixedWidth(280);
}

// Gives the order shared by Info.Edits, Typed and the result of Info.Validate: 0 voltage, 1
// current, 2 exposure time, 3 DAP. The index is not checked and has to be from 0 to 3.
QLineEdit* TRQExposureInfoFrame::MainEdit(int index) const
{
    QLineEdit* edits[] = {EditVoltage, EditCurrent, EditExposureTime, EditDAP};
    return edits[index];
}

// Outer blanks are cut off, so a field of spaces counts as empty.
std::array<std::string, 4> TRQExposureInfoFrame::Typed() const
{
    std::array<std::string, 4> typed;
    for (int i = 0; i < 4; ++i)
        typed[static_cast<std::size_t>(i)] = MainEdit(i)->text().trimmed().toStdString();
    return typed;
}

void TRQExposureInfoFrame::SetModality(TRQImageType modality)
{
    // What is typed goes to Info along with the modality, because ShowValues then overwrites the
    // edits with Info.Edits.
    if (Info.SetModality(modality, Typed()) && Info.Loaded)
        ShowValues();
}

void TRQExposureInfoFrame::SetSeriesMode(bool value)
{
    if (Info.SetSeriesMode(value, Typed()) && Info.Loaded)
        ShowValues();
}

void TRQExposureInfoFrame::SetImageXmls(const std::vector<CSafePtr<CXmlTreeNode>>& xmls)
{
    Info.ReadOnly = ReadOnly;
    Info.SetImageXmls(xmls);
    ShowValues();
}

void TRQExposureInfoFrame::ShowValues()
{
    for (int i = 0; i < 4; ++i) {
        const TRQExposureEdit& value = Info.Edits[static_cast<std::size_t>(i)];
        QLineEdit* edit = MainEdit(i);
        SetLineEdit(edit, value.Text);
        // Set for each edit on its own, so a frame can mix editable and fixed values.
        edit->setReadOnly(value.ReadOnly);
        SetEditable(edit, !value.ReadOnly);
    }
    // The three arrays run in parallel: an entry of Info, its label and its field share one index.
    const TRQInfoRow* rows[] = {&Info.Info1, &Info.Info3, &Info.Info4};
    QLabel* labels[] = {LabelInfo1, LabelInfo3, LabelInfo4};
    QLineEdit* edits[] = {EditInfo1, EditInfo3, EditInfo4};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setText(ToQString(rows[i]->Caption));
        SetLineEdit(edits[i], rows[i]->Text);
        labels[i]->setVisible(rows[i]->Visible);
        edits[i]->setVisible(rows[i]->Visible);
    }
    SetLineEdit(EditWideInfo, Info.WideText);
    EditWideInfo->setVisible(Info.WideVisible);
    QPalette palette = EditWideInfo->palette();
    // A negative value means no colour of its own. Otherwise red is in the lowest byte, then
    // green, then blue: 0x00FFFF gives red 255, green 255 and blue 0, which is yellow.
    if (Info.WideColor >= 0) {
        const auto colour = static_cast<std::uint32_t>(Info.WideColor);
        palette.setColor(QPalette::Base, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    } else {
        // Sets the button face again, or the colour of an earlier image would stay.
        palette.setColor(QPalette::Base, QPalette().color(QPalette::Button));
    }
    EditWideInfo->setPalette(palette);
}

bool TRQExposureInfoFrame::Validate()
{
    // Info returns the index of the first field it refuses, in the order of MainEdit, or a
    // negative number if it accepts them.
    const int faulty = Info.Validate(Typed(), *Messages);
    if (faulty < 0)
        return true;
    FocusControl(MainEdit(faulty));
    return false;
}

bool TRQExposureInfoFrame::Save() { return Info.Save(Typed()); }

bool TRQExposureInfoFrame::FocusFirst()
{
    // Read-only values are skipped, as SetEditable has taken their focus policy away; with all
    // four read-only the result is false.
    return FocusControl(EditVoltage) || FocusControl(EditCurrent) || FocusControl(EditExposureTime) ||
           FocusControl(EditDAP);
}
