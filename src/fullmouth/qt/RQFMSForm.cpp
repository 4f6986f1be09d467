/*
 * Shows one full-mouth series in a document window and carries it from opening through editing and
 * saving to export and close. A stored series enters through LoadFullMouthSeries and a new one is
 * built from a template by Initialize; both refuse while Initialized is set, and SaveImages,
 * RenderPicture and both exports stop early without it. The series view reports slot events
 * through callbacks wired in CreateFullMouthSeriesView, and UpdateButtons and UpdateActionStates
 * turn the state into buttons, template bar and capabilities. BindFormEvents must supply the form
 * manager before series can be shared with other windows or the record stored; closeEvent drops it
 * again.
 */
#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFont>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "controls/qt/BitmapHelpers.h"
#include "coretal/XmlTreeNode.h"
#include "database/ExportedImages.h"
#include "documents/DocumentMessages.h"
#include "image/Guid.h"
#include "settings/FileFormatManager.h"
#include "dicom/DicomUid.h"
#include "documents/qt/ShellFormBindings.h"
#include "fullmouth/qt/DefaultBoldDelegate.h"
#include "fullmouth/FMSNewSeries.h"
#include "fullmouth/FMSStoreSummary.h"
#include "fullmouth/qt/SlotImageDragSource.h"
#include "settings/DateTimeConv.h"
#include "settings/IniWrapper.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageStorage.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"
#include "shell/FormStatePort.h"
#include "shell/RQFormManager.h"
#include "view/qt/UberImage.h"

namespace {

// A slot image as the form manager sees it when it opens the image in a
// window of its own.
class TRQSlotViewSource : public IRQImageViewSource {
public:
    explicit TRQSlotViewSource(TRQUberImage* view) : View(view) {}
    CSafePtr<CImageSeries> GetImageSeries() const override
    {
        return View ? View->GetImageSeries() : CSafePtr<CImageSeries>();
    }
    CSafePtr<CImage> GetViewImage() const override
    {
        CSafePtr<CImageSeries> series = GetImageSeries();
        if (!series.Get() || series->GetImageCount() == 0) {
            return CSafePtr<CImage>();
        }
        // A non-empty series proves that View is still set, because GetImageSeries returns an
        // empty pointer without one. A negative index is raised to 0, so -1 yields the first
        // image.
        return series->GetImage(static_cast<unsigned>(std::max(0, View->GetImageIndex())));
    }

private:
    // A QPointer turns null when the view is destroyed, so a source that outlives its view answers
    // with empty pointers instead of reading a dead widget.
    QPointer<TRQUberImage> View;
};

// A null record gives an empty text, which lets callers pass Patient.Get() or Study.Get() without
// testing first. An empty result therefore means "no record", and comparisons have to allow for
// it.
template <class Record> std::string GuidOf(const Record* record)
{
    return record ? record->GetGuid().GetString() : std::string();
}

}  // namespace

namespace {

// The template list, whose popup draws the default template's item bold.
// The popup's list (and its delegate) is made when it first opens: making
// it with the window took a fifth of a millisecond of every opening.
class TTemplateCombo : public QComboBox {
public:
    // The form is only referenced, not owned. The delegate asks it for the default index through a
    // callback instead of keeping a copy, so after a change of default a repaint is enough (see
    // SetDefaultClick).
    TTemplateCombo(QWidget* parent, TRQFMSForm* form) : QComboBox(parent), Form(form) {}
    void showPopup() override
    {
        // The delegate has to be in place before the base class opens the popup; the flag keeps
        // later openings from making another one.
        if (!DelegateSet) {
            DelegateSet = true;
            TRQFMSForm* form = Form;
            setItemDelegate(new TDefaultBoldDelegate(form, [form] { return form->GetDefaultTemplateIndex(); }));
        }
        QComboBox::showPopup();
    }

private:
    TRQFMSForm* Form;
    bool DelegateSet = false;
};

}  // namespace

TRQFMSForm::TRQFMSForm(QWidget* parent) : TRQCustomImageForm(parent)
{
    resize(455, 394);
    TRQCustomForm::SetMinimumSize(263, 80);
    // The form paints its own background, and only where no opaque widget
    // inside it paints over (paintEvent). Qt leaves out such widgets by
    // itself only while they are shown: a form drawn while hidden (grabbed,
    // printed) had its whole area filled first, the template's included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The menus have to exist before CreateFullMouthSeriesView runs further down: it copies the
    // image and empty slot menu pointers into the series view, and a menu made afterwards would
    // not reach it.
    EmptySlotPopupMenu = CreatePopupMenu();
    ImageSlotPopupMenu = CreatePopupMenu();
    CaptureSlotPopupMenu = CreatePopupMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The template dock: a tool bar in a main window of its own that holds
    // the series view as its centre.
    ToolHost = new QMainWindow(this);
    // A QMainWindow is a top-level window by default. Plain widget flags make it an ordinary child
    // that the layout can place inside this form.
    ToolHost->setWindowFlags(Qt::Widget);
    // The template bar's tool bar is made when the form is first drawn or
    // the bar shown (ShowTemplateBar): a stored series never shows it, and
    // making a tool bar reads its style's extension icon files each time.
    // Its list and button are made when first needed (MakeTemplateWidgets)
    // and wait unplaced until a bar takes them (the form deletes them if
    // none did).
    layout->addWidget(ToolHost, 1);
    CreateFullMouthSeriesView();
    ToolHost->setCentralWidget(FullMouthSeries);

    PanelBottom = new QWidget(this);
    PanelBottom->setFixedHeight(38);
    auto* buttons = new QHBoxLayout(PanelBottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    ButtonSaveClose = new QPushButton(QString::fromStdString(Translate("Save && Close")).replace("&&", "&&"),
                                      PanelBottom);
    ButtonSave = new QPushButton(QString::fromStdString(Translate("Save")), PanelBottom);
    ButtonCancel = new QPushButton(QString::fromStdString(Translate("Cancel")), PanelBottom);
    for (QPushButton* button : {ButtonSaveClose, ButtonSave, ButtonCancel}) {
        button->setFixedSize(75, 38);
    }
    buttons->addStretch(1);
    buttons->addWidget(ButtonSaveClose);
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonCancel);
    buttons->addStretch(1);
    layout->addWidget(PanelBottom);

    QObject::connect(ButtonSave, &QPushButton::clicked, this, [this]() { ButtonSaveClick(); });
    QObject::connect(ButtonSaveClose, &QPushButton::clicked, this, [this]() { ButtonSaveCloseClick(); });
    QObject::connect(ButtonCancel, &QPushButton::clicked, this, [this]() { ButtonCancelClick(); });

    PanelBottom->hide();
    // Saving is first offered by UpdateButtons, which enables both buttons unless the series holds
    // no image while template names are listed.
    ButtonSave->setEnabled(false);
    ButtonSaveClose->setEnabled(false);
}

void TRQFMSForm::MakeTemplateWidgets()
{
    if (ComboBoxTemplateList)
        return;
    ComboBoxTemplateList = new TTemplateCombo(nullptr, this);
    ComboBoxTemplateList->setFixedWidth(257);
    SetDefault = new QPushButton(QString::fromStdString(Translate("Set as Default")));
    SetDefault->setFixedSize(185, 25);
    // This signal also fires for changes made by code. FillTemplateNames and Initialize therefore
    // hold a QSignalBlocker, so that filling or presetting the list is not taken for the user
    // choosing a template.
    QObject::connect(ComboBoxTemplateList, &QComboBox::currentIndexChanged, this,
                     [this](int) { ComboBoxTemplateListChange(); });
    QObject::connect(SetDefault, &QPushButton::clicked, this, [this]() { SetDefaultClick(); });
}

// Makes the widgets on demand, so the result is not null even before a template bar was wanted.
// The const_cast is needed because that lazy creation changes members from a const method.
QComboBox* TRQFMSForm::TemplateCombo() const
{
    const_cast<TRQFMSForm*>(this)->MakeTemplateWidgets();
    return ComboBoxTemplateList;
}

// Answers 0 for a list that was not made yet, without making it. UpdateButtons can thus ask on a
// stored series without creating widgets, and the 0 keeps the template bar away there.
int TRQFMSForm::TemplateNameCount() const { return ComboBoxTemplateList ? ComboBoxTemplateList->count() : 0; }

// Remembers the wish and builds the bar only on the first call with true. A call with false before
// a bar exists just clears the flag, which also stops the polish event from making one.
void TRQFMSForm::ShowTemplateBar(bool show)
{
    TemplateBarShown = show;
    if (show && !TBToolbar1) {
        MakeTemplateWidgets();
        TBToolbar1 = new QToolBar(QString::fromStdString(Translate("TBToolbar1")), ToolHost);
        TBToolbar1->setMovable(false);
        TBToolbar1->setFloatable(false);
        // Placing the widgets hands them to the tool bar as their parent. From here on they are
        // deleted with it, and the destructor leaves them alone.
        TBToolbar1->addWidget(ComboBoxTemplateList);
        TBToolbar1->addWidget(SetDefault);
        ToolHost->addToolBar(Qt::TopToolBarArea, TBToolbar1);
    }
    if (TBToolbar1)
        TBToolbar1->setVisible(show);
}

// LoadFullMouthSeries clears TemplateBarShown, so a stored series loaded before its first polish
// passes through here without a tool bar being made.
bool TRQFMSForm::event(QEvent* event)
{
    // Drawn, shown or grabbed, the form is polished first: a bar still
    // wanted is made then, before anything is laid out for the screen.
    if (event->type() == QEvent::Polish && TemplateBarShown && !TBToolbar1)
        ShowTemplateBar(true);
    return TRQCustomImageForm::event(event);
}

namespace {

// Takes from `region` (in `top`'s coordinates) the places of the opaque
// widgets within `parent` that are shown with `top`, each clipped to the
// widgets it lies in (`clip`); a widget that is not opaque is looked into.
void SubtractOpaqueWidgets(const QWidget* top, const QWidget* parent, const QPoint& offset, const QRect& clip,
                           QRegion& region)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // isVisibleTo tells whether the widget would show if `top` were shown, so the answer also
        // holds while the form itself is hidden. Child windows such as popups and dialogs belong
        // to the form but cover none of its area.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(top))
            continue;
        // `offset` is the position of `parent` in the coordinates of `top`. With a parent at (10,
        // 20) that is 60 wide, a child at (5, 5) that is 100 wide lands at (15, 25), and the clip
        // cuts it to the 55 columns that fit inside the parent.
        const QRect place = widget->geometry().translated(offset) & clip;
        if (place.isEmpty())
            continue;
        // An opaque widget is not searched further: Qt clips its children to it, so they lie
        // within the area already taken out. Below any other widget the recursion goes on with
        // `place` as the new clip.
        if (widget->testAttribute(Qt::WA_OpaquePaintEvent))
            region -= place;
        else
            SubtractOpaqueWidgets(top, widget, offset + widget->pos(), place, region);
    }
}

}  // namespace

// Worked out afresh for each paint, so showing, hiding or moving a child needs no bookkeeping
// here.
QRegion TRQFMSForm::OwnBackgroundRegion() const
{
    QRegion region(rect());
    SubtractOpaqueWidgets(this, this, QPoint(0, 0), rect(), region);
    return region;
}

void TRQFMSForm::paintEvent(QPaintEvent* event)
{
    // What Qt fills for a window: its background brush, or the style's
    // widget panel under a style sheet.
    const QRegion region = OwnBackgroundRegion() & event->region();
    if (region.isEmpty())
        return;
    QPainter painter(this);
    // The style primitive draws over the whole widget rectangle in the option. The clip confines
    // it to the places no opaque child paints, which keeps the background from being drawn beneath
    // them.
    painter.setClipRegion(region);
    if (testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        return;
    }
    const QBrush brush = palette().brush(backgroundRole());
    for (const QRect& part : region)
        painter.fillRect(part, brush);
}

TRQFMSForm::~TRQFMSForm()
{
    // Without a bar the two widgets have no parent that would delete them. Both pointers are null
    // if MakeTemplateWidgets never ran, which delete accepts.
    if (!TBToolbar1) {
        delete ComboBoxTemplateList;
        delete SetDefault;
    }
    // Made by GetFormState on the first request and owned by this form; null if nobody asked.
    delete State;
}

// Called once from the constructor, so that the callbacks are in place before LoadFullMouthSeries
// or Initialize gives the view a series and it can ask for slot contents. The lambdas mostly drop
// the view's own pointer and pass the rest on to the form's handlers.
void TRQFMSForm::CreateFullMouthSeriesView()
{
    FullMouthSeries = new TRQFullMouthSeries(this);
    FullMouthSeries->ImageSlotPopupMenu = ImageSlotPopupMenu;
    FullMouthSeries->EmptySlotPopupMenu = EmptySlotPopupMenu;
    FullMouthSeries->PopupMenusEnabled = true;
    FullMouthSeries->SetTemplateColor(QColor(192, 192, 192));
    FullMouthSeries->SetSlotColor(QColor(128, 128, 128));
    // Takes over the value in force now; later changes reach the view through
    // SetCalcBrightnessFromContrast.
    FullMouthSeries->SetCalcBrightnessFromContrast(GetCalcBrightnessFromContrast());
    FullMouthSeries->OnImageAcceptQuery = [this](TRQFullMouthSeries*, TRQUberImage* view, TRQTemplateSlot* slot,
                                                 bool& accept) { HandleImageAcceptQuery(view, slot, accept); };
    FullMouthSeries->OnImageAttached = [this](TRQFullMouthSeries*, TRQUberImage*) { UpdateButtons(); };
    FullMouthSeries->OnImageSlotChanged = [this](TRQFullMouthSeries*, TRQUberImage*) { UpdateButtons(); };
    FullMouthSeries->OnOpenImageSlot = [this](TRQFullMouthSeries*, TRQUberImage* view, bool&) {
        HandleOpenImageSlot(view);
    };
    FullMouthSeries->OnLoadSlotSeries = [this](TRQFullMouthSeries*, const std::string& guid,
                                               CSafePtr<CImageSeries>& series, bool& success) {
        HandleLoadSlotSeries(guid, series, success);
    };
    FullMouthSeries->OnSlotSeriesAhead = [this](TRQFullMouthSeries*, const std::vector<std::string>& guids) {
        HandleSlotSeriesAhead(guids);
    };
    FullMouthSeries->OnError = [this](QObject*, const TRQError& error) { DoError(error); };
    FullMouthSeries->OnImageModified = [this](TRQFullMouthSeries*, TRQUberImage* view) {
        CSafePtr<CImageSeries> series = view ? view->GetImageSeries() : CSafePtr<CImageSeries>();
        // Changes reported while a series is still being set up are not the user's edits.
        // LoadFullMouthSeries and Initialize raise Initialized only after the view has its series,
        // so those reports end here.
        if (!Initialized || !series.Get()) {
            return;
        }
        const int status = GetSeriesSaveStatus(series->GetInfo());
        if (status == rqsvSaved) {
            // The reported status is compared around the change so that listeners hear only of a
            // real transition. The first edit in a fully saved series moves it from rqsvSaved to
            // rqsvChanged and is announced; editing a second image leaves it at rqsvChanged and
            // stays quiet.
            const int before = ReportedSaveStatus();
            SetSeriesSaveStatus(series->GetInfo(), rqsvChanged);
            if (ReportedSaveStatus() != before) {
                UpdateButtons();
                StateChanged(12);
            }
        } else if (status == rqsvChanged) {
            // An image already marked changed still refreshes the buttons. One with rqsvUnsaved
            // takes neither branch and keeps its status: turning it into rqsvChanged would hide
            // that it was never stored.
            UpdateButtons();
        }
    };
    FullMouthSeries->OnGetDefaultImageSettings =
        [this](TRQUberImage* view, TImagePtr image, bool initializing, TBaseOperation& baseOp,
               TWindowingPriority& priority, int& brightness, int& contrast, double& squeeze, double& gamma,
               bool& qa) {
            // The view passes its display values as separate in-out arguments, while the form's
            // method takes one record. The current values are copied in first, so whatever
            // GetDefaultImageSettings leaves alone goes back to the view as it came.
            TRQDisplaySettings settings;
            settings.BaseOperation = static_cast<std::uint8_t>(baseOp);
            settings.WindowingPriority = static_cast<std::uint8_t>(priority);
            settings.Brightness = brightness;
            settings.Contrast = contrast;
            settings.Squeeze = squeeze;
            settings.Gamma = gamma;
            GetDefaultImageSettings(image, view ? view->GetImageSeries() : CSafePtr<CImageSeries>(), initializing,
                                    settings, qa);
            baseOp = static_cast<TBaseOperation>(settings.BaseOperation);
            priority = static_cast<TWindowingPriority>(settings.WindowingPriority);
            brightness = settings.Brightness;
            contrast = settings.Contrast;
            squeeze = settings.Squeeze;
            gamma = settings.Gamma;
        };
    FullMouthSeries->OnGetDefaultCalibration = [this](TRQUberImage*, TImagePtr image, double& w, double& h) {
        GetDefaultCalibration(image, w, h);
    };
    FullMouthSeries->OnGetSoftwareVersion = [this](TRQUberImage*, std::string& version) {
        version = GetSoftwareVersion();
    };
    FullMouthSeries->OnRestoreImages = [this](TRQUberImage*, CSafePtr<CImageSeries> series) {
        RestoreImages(series);
    };
    FullMouthSeries->OnClicked = [this](TRQFullMouthSeries*) {
        // Asks for activation only when the form is not the active one, so clicks within an active
        // form do not request it again.
        if (!IsFormActive() && OnRequestActivation) {
            OnRequestActivation(this);
        }
    };
    FullMouthSeries->OnLastPopupSlotChanged = [this](TRQFullMouthSeries*) { UpdateActionStates(); };
    FullMouthSeries->OnSelectEmptyImageSlot = [this](TRQFullMouthSeries*, TRQTemplateSlot* slot, int slotIndex) {
        HandleSelectEmptyImageSlot(slot, slotIndex);
    };
    FullMouthSeries->OnImageMouseLeave = [this](TRQUberImage*) {
        // Clears the readout under the mouse. Readers have to test MouseOverImage before using the
        // other two, because position (0, 0) is also a real place in an image.
        MouseOverImage = false;
        MousePosition = QPoint();
        GrayValue = 0;
        if (IsFormActive()) {
            StateChanged(9);
        }
    };
    FullMouthSeries->OnImageMouseMove = [this](TRQUberImage*, bool over, int x, int y, int grey) {
        MouseOverImage = over;
        MousePosition = QPoint(x, y);
        GrayValue = grey;
        StateChanged(9);
    };
}

bool TRQFMSForm::LoadFullMouthSeries(bool readOnly, const CSafePtr<CFMSeries>& series, const CSafePtr<CStudy>& study,
                                     const CSafePtr<CPatient>& patient)
{
    // A form takes one series only; a second call, or a missing record, study or patient, returns
    // false before anything is changed.
    if (Initialized || !series.Get() || !study.Get() || !patient.Get()) {
        return false;
    }
    Patient = patient;
    Study = study;
    FMSeries = series;
    SaveStatus = rqsvSaved;
    // Has to be set before the view gets the series: HandleLoadSlotSeries reads it to decide
    // whether the slot series are locked as they are loaded.
    ReadOnly = readOnly;
    // The template of a stored series cannot be changed: its bar goes
    // before the slots are laid out, so that they load at their size.
    ShowTemplateBar(false);
    FullMouthSeries->SetFullMouthSeries(FMSeries);
    UpdateCaption();
    SetCaptionColorGroup(GuidOf(Patient.Get()));
    // Raised only once the view has its series, because OnImageModified ignores reports until then
    // and would otherwise treat loading as editing.
    Initialized = true;
    ImageLoaded();
    UpdateActionStates();
    return true;
}

std::string TRQFMSForm::TemplateId(const CSafePtr<CFMSTemplate>& templ)
{
    return templ.Get() ? templ->GetGuid().GetString() : std::string();
}

std::string TRQFMSForm::TemplateName(const CSafePtr<CFMSTemplate>& templ)
{
    if (!templ.Get()) {
        return std::string();
    }
    tXmlTreeNodePtr& node = templ->GetXmlPtr();
    return node.Get() ? node->GetAttributeChildValue("template_name") : std::string();
}

void TRQFMSForm::FillTemplateNames()
{
    MakeTemplateWidgets();
    // The names are filled in once and kept when Initialize runs again for another template.
    if (ComboBoxTemplateList->count() > 0) {
        return;
    }
    QSignalBlocker block(ComboBoxTemplateList);
    for (const CSafePtr<CFMSTemplate>& templ : TemplateList) {
        // A template without a name still gets an item, with empty text. That keeps item k of the
        // list and position k of TemplateList the same, which ComboBoxTemplateListChange and
        // SetDefaultClick rely on when they go from one to the other.
        ComboBoxTemplateList->addItem(QString::fromStdString(TemplateName(templ)));
    }
}

bool TRQFMSForm::Initialize(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study,
                            const CSafePtr<CFMSTemplate>& templ)
{
    // Refuses a form already in use; ComboBoxTemplateListChange therefore lowers Initialized
    // before it calls here for another template.
    if (Initialized || !patient.Get() || !study.Get() || !templ.Get()) {
        return false;
    }
    bool ok = false;
    try {
        Patient = patient;
        Study = study;
        FMSeries = CSafePtr<CFMSeries>(new CFMSeries());
        tXmlTreeNodePtr& node = templ->GetXmlPtr();
        // The clock is read once for both the date and the time. Two readings could fall on either
        // side of midnight and give the new series a date and time that do not belong together.
        const TDateTime now = NowDateTime();
        ok = node.Get() && BuildNewFMSeries(*FMSeries, node->GetXml(), DateToIsoText(now), TimeToIsoText(now),
                                            GuidOf(Study.Get()), [] { return CreateSeriesInstanceUid(); });
    } catch (const std::exception& error) {
        DoError(TRQError(error, 2, "TRQFMSForm", "Initialize", "", false));
        ok = false;
    } catch (...) {
        DoError(TRQError("Unknown exception.", 2, "TRQFMSForm", "Initialize", "", false));
        ok = false;
    }
    // A series built from a template exists nowhere but in this window yet. Should the build have
    // failed, ResetContents overwrites this again.
    SaveStatus = rqsvUnsaved;
    if (ok) {
        FillTemplateNames();
        {
            QSignalBlocker block(ComboBoxTemplateList);
            // MatchFixedString compares the whole text without regard to case. A template missing
            // from the list gives -1, which leaves the list with no selection.
            ComboBoxTemplateList->setCurrentIndex(
                ComboBoxTemplateList->findText(QString::fromStdString(TemplateName(templ)), Qt::MatchFixedString));
        }
        FullMouthSeries->SetFullMouthSeries(CSafePtr<CFMSeries>(FMSeries));
        UpdateCaption();
        SetCaptionColorGroup(GuidOf(Patient.Get()));
        Initialized = true;
        ImageLoaded();
    } else {
        ResetContents();
    }
    UpdateActionStates();
    return ok;
}

void TRQFMSForm::ComboBoxTemplateListChange()
{
    if (!Initialized) {
        return;
    }
    MakeTemplateWidgets();
    // The row is looked up by its text, ignoring case. A text that no row holds gives -1, and
    // then, as with a row beyond TemplateList, the series stays as it is.
    const int index = ComboBoxTemplateList->findText(ComboBoxTemplateList->currentText(), Qt::MatchFixedString);
    if (index < 0 || index >= static_cast<int>(TemplateList.size())) {
        return;
    }
    auto it = TemplateList.begin();
    std::advance(it, index);
    // Initialize refuses a form already in use, so the flag goes down first. The new series is
    // built for the patient and study the form already has and takes the place of the present one.
    Initialized = false;
    // Read before Initialize, because a failing start clears CaptureActive through ResetContents.
    const bool capturing = CaptureActive;
    Initialize(Patient, Study, *it);
    if (capturing) {
        // The old slot belongs to the template just replaced, so nothing of the earlier capture
        // position may be carried into the new one.
        CaptureSlotIndex = 0;
        CaptureSlot = nullptr;
        CaptureActive = false;
        // The capture goes on in the new template's first empty intraoral
        // slot (the capture component starts it; none in this edition).
        StartSlotCapture(3);
    }
}

void TRQFMSForm::SetDefaultClick()
{
    MakeTemplateWidgets();
    // With no matching row this becomes -1. The loop below counts from 0 and so matches nothing,
    // and the template ID chosen earlier stays and is written again.
    DefaultTemplateIndex = ComboBoxTemplateList->findText(ComboBoxTemplateList->currentText(), Qt::MatchFixedString);
    int position = 0;
    for (const CSafePtr<CFMSTemplate>& templ : TemplateList) {
        if (position++ == DefaultTemplateIndex) {
            CaptureTemplateInfo.TemplateId = TemplateId(templ);
            CaptureTemplateInfo.SingleOrientation = 0;
        }
    }
    // The bold item is drawn from DefaultTemplateIndex at paint time, so the list and its popup
    // need a repaint. The popup's viewport is a widget of its own and is not covered by the update
    // of the box.
    ComboBoxTemplateList->update();
    if (ComboBoxTemplateList->view()) {
        ComboBoxTemplateList->view()->viewport()->update();
    }
    if (TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml); settings.Get()) {
        // SetTemplateList reads this same key back from SettingsPath to find the default the next
        // time templates are handed over.
        settings->WriteString(SettingsPath, "DefaultTemplateID", CaptureTemplateInfo.TemplateId);
    }
}

// Only images that were never stored (rqsvUnsaved) count. A stored image with edits reports
// rqsvChanged and is not found here, so the cancel button does not offer to save it.
bool TRQFMSForm::HasUnsavedImages() const
{
    for (int k = FullMouthSeries->GetImageCount() - 1; k >= 0; --k) {
        if (FullMouthSeries->GetImageSaveStatus(k) == rqsvUnsaved) {
            return true;
        }
    }
    return false;
}

void TRQFMSForm::ButtonSaveClick() { SaveImages(0u); }

void TRQFMSForm::ButtonSaveCloseClick()
{
    if (SaveImages(0u)) {
        CaptureActive = false;
    }
    CloseForm();
}

void TRQFMSForm::ButtonCancelClick()
{
    // Without a new image there is nothing to rescue, and the form closes without asking.
    if (!HasUnsavedImages()) {
        CloseWithoutQuery();
        return;
    }
    const int answer = docmsg::Show(Translate("The series including new images has not been saved. Do you want to "
                                              "save the new images as individual images?"),
                                    docmsg::Warning, docmsg::Yes | docmsg::Cancel);
    // Any answer but Yes, including a dismissed dialog, keeps the window open with everything in
    // it.
    if (answer != docmsg::ResultYes) {
        return;
    }
    for (int k = FullMouthSeries->GetImageCount() - 1; k >= 0; --k) {
        CSafePtr<CImageSeries> series = FullMouthSeries->GetImageSeries(k);
        if (!series.Get() || GetSeriesSaveStatus(series->GetInfo()) != rqsvUnsaved) {
            continue;
        }
        const std::string guid = series->GetGuid().GetString();
        bool inImageForm = false;
        bool open = false;
        if (Manager) {
            // The flags start as false and stay so without a manager, which sends the image down
            // the form's own save path. A series that has its own image window is saved by that
            // window instead.
            Manager->FormIsImageOpen(this, guid, inImageForm, open);
        }
        bool saved = false;
        if (open && inImageForm) {
            Manager->FormSaveImageForm(this, guid, saved);
        } else {
            DoImageSave(static_cast<TRQImageSaveOptions>(rqisoForce | rqisoAutoStore), series);
        }
    }
    // With no new image left the series counts as saved, although this path does not store the
    // series record. QuerySaveChanges then asks nothing unless some image still reports a change.
    if (!HasUnsavedImages()) {
        SaveStatus = rqsvSaved;
    }
    CaptureActive = false;
    CloseForm();
}

// Returns the form to its state before a start, dropping its references to patient, study and
// series. Initialize uses it after a failure, so capture state and editing marks of that attempt
// do not reach the next one.
void TRQFMSForm::ResetContents()
{
    Initialized = false;
    Patient.Reset();
    Study.Reset();
    FMSeries.Reset();
    SaveStatus = 0;
    ReadOnly = false;
    MouseOverImage = false;
    MousePosition = QPoint();
    GrayValue = 0;
    Progress = 0;
    ProgressMode = 0;
    ShowEditingMarks = true;
    EditingImages.clear();
    CaptureActive = false;
    CaptureSlot = nullptr;
    CaptureSlotIndex = 0;
    LastCapturedGuid.clear();
}

// Collects the facts about the series, the slot last used for a popup and the last captured image
// into one record and lets FMSFormActions decide which actions they permit. It has to run after
// any change to those facts, because nothing recomputes the capabilities when they are read.
void TRQFMSForm::UpdateActionStates()
{
    TRQFMSActionState state;
    state.Initialized = Initialized;
    state.CaptureActive = CaptureActive;
    state.ReadOnly = ReadOnly;
    state.SaveStatus = ReportedSaveStatus();
    TRQTemplateSlot* slot = FullMouthSeries->LastPopupSlot;
    // The remembered slot counts only when the present template finds it at an index above 0.
    // Otherwise the popup fields keep their defaults and the slot is not looked into.
    state.PopupSlotExists = slot && FullMouthSeries->Template()->GetSlotIndex(slot) > 0;
    if (state.PopupSlotExists) {
        state.PopupSlotEmpty = FullMouthSeries->IsSlotEmpty(slot);
        TRQUberImage* view = nullptr;
        state.PopupViewFound = FullMouthSeries->GetSlotImage(slot, view);
        state.PopupSeriesEditing =
            view && EditingImages.contains(QString::fromStdString(view->GetSeriesGuidText()), Qt::CaseInsensitive);
    }
    if (!LastCapturedGuid.empty()) {
        state.LastCapturedShown = FullMouthSeries->HasSeries(LastCapturedGuid);
        state.LastCapturedEditing = EditingImages.contains(QString::fromStdString(LastCapturedGuid), Qt::CaseInsensitive);
    }
    const TRQFormActions actions = FMSFormActions(state);
    // The set is rebuilt from empty, so a code that is missing from `actions` ends up off. The
    // bracket keeps clearing and refilling together as one update.
    BeginCapabilityUpdate();
    ClearCapabilities();
    for (std::size_t code = 0; code < actions.size(); ++code) {
        if (actions.test(code)) {
            SetCapability(static_cast<int>(code), true);
        }
    }
    EndCapabilityUpdate();
}

std::string TRQFMSForm::GetFMSGuid() const { return FMSeries.Get() ? FMSeries->GetGuid().GetString() : std::string(); }

std::string TRQFMSForm::GetSeriesXmlWithReferences() const
{
    if (!FMSeries.Get()) {
        return std::string();
    }
    tXmlTreeNodePtr node = FMSeries->GetXmlNode();
    if (!node.Get()) {
        return std::string();
    }
    if (!Patient.Get()) {
        return node->GetXml();
    }
    // The references are added to a copy, so that the patient and study nodes are not added to the
    // series' own record and stored along with it.
    CXmlTreeNode copy(*node);
    tXmlTreeNodePtr& references = copy.GetOrAddChild("referencies");
    tXmlTreeNodePtr& patientData = references->GetOrAddChild("patient_data");
    tXmlTreeNodePtr& patientNode = patientData->GetOrAddChild("patient");
    patientNode->ParseXml(Patient->GetXml(), false);
    // Set after ParseXml, so the node is called "patient" whatever name the root of the parsed
    // text has. The study node below is treated the same way.
    patientNode->SetName("patient");
    if (Study.Get()) {
        tXmlTreeNodePtr& studyData = references->GetOrAddChild("study_data");
        tXmlTreeNodePtr& studyNode = studyData->GetOrAddChild("study");
        studyNode->ParseXml(Study->GetXml(), false);
        studyNode->SetName("study");
    } else if (tXmlTreeNodePtr studyData = references->GetChild("study_data"); studyData.Get()) {
        // Without a study at hand, study data the record may already carry is left out of the
        // result instead of being passed on as current.
        references->RemoveNode(studyData);
    }
    return copy.GetXml();
}

void TRQFMSForm::SetTemplateList(const std::vector<CSafePtr<CFMSTemplate>>& templates)
{
    TemplateList.assign(templates.begin(), templates.end());
    // Stays empty when no settings are available, so the choice is then made without a stored ID.
    std::string stored;
    if (TRQIniWrapperPtr settings = GetIniWrapper(rqiwXml); settings.Get()) {
        settings->ReadString(SettingsPath, "DefaultTemplateID", stored, "");
    }
    // One entry per template in list order, empty for a missing one, so that the index chosen from
    // the IDs is also the position in TemplateList.
    std::vector<std::string> ids;
    for (const CSafePtr<CFMSTemplate>& templ : TemplateList) {
        ids.push_back(TemplateId(templ));
    }
    const TRQDefaultTemplateChoice choice = ChooseDefaultTemplate(ids, stored, CaptureTemplateInfo.Format);
    CaptureTemplateInfo.TemplateId = choice.TemplateId;
    CaptureTemplateInfo.Format = choice.Format;
    // A negative index means that no listed template was chosen. Template and DefaultTemplateIndex
    // then keep their values, while the ID and format were already taken over above.
    if (choice.Index >= 0) {
        DefaultTemplateIndex = choice.Index;
        auto it = TemplateList.begin();
        std::advance(it, choice.Index);
        Template = *it;
    }
}

void TRQFMSForm::UpdateCaption()
{
    std::string date;
    std::string time;
    if (tXmlTreeNodePtr node = FMSeries.Get() ? FMSeries->GetXmlNode() : tXmlTreeNodePtr(); node.Get()) {
        date = node->GetAttributeChildValue("date");
        time = node->GetAttributeChildValue("time");
    }
    SetCaptionText(MakeFMSCaption(FMSeries.Get() != nullptr, date, time, ReadOnly));
    StateChanged(46);
}

void TRQFMSForm::UpdateButtons()
{
    // This method records a change as well as refreshing the buttons: each call turns a saved
    // series into a changed one. It belongs after something has changed in the series, not in a
    // mere redraw. A series with rqsvUnsaved keeps that status.
    if (SaveStatus == rqsvSaved) {
        SaveStatus = rqsvChanged;
        if (IsFormActive()) {
            StateChanged(12);
        }
    }
    // The template can be swapped only while no slot holds an image, since a swap builds a new
    // series from scratch. The bar comes back when the last image leaves, provided names were
    // listed, which Initialize does and LoadFullMouthSeries does not.
    if (FullMouthSeries->GetImageCount() == 0 && TemplateNameCount() > 0) {
        ShowTemplateBar(true);
        ButtonSave->setEnabled(false);
        ButtonSaveClose->setEnabled(false);
    } else {
        ShowTemplateBar(false);
        ButtonSave->setEnabled(true);
        ButtonSaveClose->setEnabled(true);
    }
    UpdateActionStates();
}

// Combines the record's status with those of its images. A record with rqsvSaved whose images are
// saved, saved and unsaved reports rqsvChanged, not rqsvUnsaved, because the record itself is
// stored; any other record status is returned without looking at the images.
int TRQFMSForm::ReportedSaveStatus() const
{
    if (SaveStatus != rqsvSaved) {
        return SaveStatus;
    }
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        if (FullMouthSeries->GetImageSaveStatus(k) != rqsvSaved) {
            return rqsvChanged;
        }
    }
    return SaveStatus;
}

// ---- editing marks ----

void TRQFMSForm::SetSlotEditingMark(TRQTemplateSlot* slot, bool on)
{
    if (!slot) {
        return;
    }
    if (on) {
        QFont font("Arial");
        font.setPointSize(12);
        slot->Dressing()->SetCaptionFont(font, Qt::red);
        slot->Dressing()->SetCaption("EDITING");
    } else {
        // Switching the mark off empties the slot's caption altogether; a text that stood there
        // before the mark is not brought back.
        slot->Dressing()->SetCaption(std::string());
    }
}

void TRQFMSForm::SetShowEditingMarks(bool value)
{
    // The early return avoids touching the slots when nothing changes. The list of edited series
    // is kept while the marks are hidden, so they can be put back from it.
    if (value == ShowEditingMarks) {
        return;
    }
    ShowEditingMarks = value;
    for (const QString& guid : EditingImages) {
        TRQTemplateSlot* slot = nullptr;
        // A listed series may have left its slot in the meantime; it is passed over.
        if (FullMouthSeries->FindSlotOfSeries(guid.toStdString(), slot)) {
            SetSlotEditingMark(slot, value);
        }
    }
}

// Works only on a series that a slot shows already. That is why HandleLoadSlotSeries queues the
// call: while the series is still being loaded, no slot would be found and the mark would be lost.
void TRQFMSForm::MarkSeriesEditing(const std::string& guid)
{
    TRQTemplateSlot* slot = nullptr;
    if (!FullMouthSeries->FindSlotOfSeries(guid, slot)) {
        return;
    }
    EditingImages.append(QString::fromStdString(guid));
    if (ShowEditingMarks) {
        SetSlotEditingMark(slot, true);
    }
    UpdateActionStates();
}

void TRQFMSForm::UnmarkSeriesEditing(const std::string& guid)
{
    TRQTemplateSlot* slot = nullptr;
    if (!FullMouthSeries->FindSlotOfSeries(guid, slot)) {
        return;
    }
    // GUID texts are compared without regard to case, as they may be written differently by their
    // sources.
    const QString text = QString::fromStdString(guid);
    for (int k = 0; k < EditingImages.size(); ++k) {
        if (EditingImages[k].compare(text, Qt::CaseInsensitive) == 0) {
            EditingImages.removeAt(k);
            break;
        }
    }
    SetSlotEditingMark(slot, false);
    // The image may have been altered in its own window, so the slot takes over the state of the
    // series again once the editing has ended.
    FullMouthSeries->ReloadImageState(guid);
    UpdateActionStates();
}

void TRQFMSForm::SeriesClosed(const std::string& guid)
{
    // Only a series marked here is handled; closing any other leaves the slots and actions
    // untouched.
    if (EditingImages.contains(QString::fromStdString(guid), Qt::CaseInsensitive)) {
        UnmarkSeriesEditing(guid);
    }
}

// ---- slot events ----

void TRQFMSForm::HandleSlotSeriesAhead(const std::vector<std::string>& guids)
{
    // Series another window holds are shared, not read again.
    ReadAheadSeries(Manager ? Manager->SeriesNotOpenElsewhere(this, guids) : guids);
}

// Looks for the series in the windows already open first and reads it from the database only if
// none has it, so that two windows work on one object. On failure `series` is left empty, whatever
// was loaded on the way.
void TRQFMSForm::HandleLoadSlotSeries(const std::string& guid, CSafePtr<CImageSeries>& series, bool& success)
{
    success = false;
    series.Reset();
    try {
        bool found = false;
        if (Manager) {
            Manager->FormGetOpenSeries(this, guid, found, series);
        }
        if (found && series.Get() && Manager) {
            success = true;
            bool inImageForm = false;
            bool open = false;
            Manager->FormIsImageOpen(this, guid, inImageForm, open);
            // The queued call has this form as its context, so Qt discards it if the form is
            // destroyed before it is delivered.
            if (open && inImageForm) {
                // Marked once the slot holds its view.
                QMetaObject::invokeMethod(this, [this, guid]() { MarkSeriesEditing(guid); }, Qt::QueuedConnection);
            }
            return;
        }
        // Clears whatever the search among open windows left behind, so that only the database's
        // answer counts below.
        series.Reset();
        // The database's series, marked saved. A writable window locks its
        // slot series (one it cannot lock shows read-only) and lets them go
        // when it closes; a read-only window locks nothing.
        found = LoadSeriesByGuid(guid, series, !ReadOnly);
        if (!found || !series.Get()) {
            series.Reset();
            return;
        }
        // Only series this window may have to unlock are remembered. Those opened read-only hold
        // no lock of this window and would otherwise be unlocked by closeEvent.
        if (!ReadOnly && !IsSeriesReadOnly(series->GetInfo())) {
            LockedSlotSeries.push_back(series);
        }
        success = true;
        // Such an image can be recognised only once the series is loaded. It is then refused:
        // success goes back to false, and the block at the end releases the series and empties the
        // pointer.
        if (series->GetImageCount() > 0 && IsGroupedPanorama(series->GetImageInfo(0))) {
            success = false;
        }
    } catch (...) {
        success = false;
        DoError(TRQError("Unknown exception.", 2, "TFormFMS", "RQFMSLoadSlotSeries", "", true));
    }
    // Reached with a series in hand when it was refused or when something threw after loading. The
    // manager is told first, while the pointer is still valid.
    if (!success && series.Get()) {
        if (Manager) {
            Manager->FormReleaseImages(this, series);
        }
        series.Reset();
    }
}

void TRQFMSForm::HandleOpenImageSlot(TRQUberImage* view)
{
    if (!view || !Manager) {
        return;
    }
    const std::string guid = view->GetSeriesGuidText();
    bool inImageForm = false;
    bool open = false;
    Manager->FormIsImageOpen(this, guid, inImageForm, open);
    if (open && inImageForm) {
        // The slot's picture has a window of its own already: the click
        // brings that window to the front (and restores it when minimised).
        IRQDocumentForm* shown = nullptr;
        Manager->ActivateFormOf(guid, shown);
        return;
    }
    CSafePtr<CImageSeries> series = view->GetImageSeries();
    const std::string studyGuid = series.Get() ? series->GetInfoValue("study_guid") : std::string();
    CSafePtr<CStudy> study;
    bool found = false;
    Manager->FormGetPatientStudy(this, GetPatientGuid(), found, study, studyGuid);
    // The form's own study serves when the manager does not find one, but only if it is the study
    // the series names. An image is not opened under a study it does not belong to; the click then
    // does nothing.
    if (!found && Study.Get() && SameTextIgnoringCase(GuidOf(Study.Get()), studyGuid)) {
        study = Study;
        found = true;
    }
    if (!found) {
        return;
    }
    // Lives on the stack, so it is valid only while the call below runs.
    TRQSlotViewSource source(view);
    bool opened = false;
    IRQDocumentForm* form = nullptr;
    Manager->FormOpenImageInNewForm(this, &source, opened, form, true, study, Patient);
    if (opened) {
        // The slot keeps its picture while the new window edits it, hence the mark. ExtractImage
        // opens a window in the same manner but takes the series out of its slot.
        MarkSeriesEditing(guid);
    }
}

// Accepts a view in two cases: it already sits in this series and is being moved, or it comes from
// a single-image window of the same patient. The slot's own demands are applied afterwards and can
// only turn an acceptance into a refusal.
void TRQFMSForm::HandleImageAcceptQuery(TRQUberImage* view, TRQTemplateSlot* slot, bool& accept)
{
    accept = false;
    if (!view) {
        return;
    }
    const std::string guid = view->GetSeriesGuidText();
    TRQUberImage* own = nullptr;
    CSafePtr<CImageSeries> ownSeries;
    // The view itself has to match, not just the series: a window of its own can show a series
    // that a slot here holds as well, and its view must not pass as the slot's.
    if (FullMouthSeries->FindSeries(guid, ownSeries, own) && own == view) {
        accept = true;
    } else if (Manager) {
        // Only an image of this patient's single-image window that no slot
        // shows yet.
        TRQCustomImageForm* window = nullptr;
        // Climbs from the view to the nearest enclosing image form. If there is none, `window`
        // stays null, the cast yields null and the view is refused.
        for (QWidget* w = view->parentWidget(); w && !window; w = w->parentWidget()) {
            window = qobject_cast<TRQCustomImageForm*>(w);
        }
        auto* form = dynamic_cast<IRQDocumentForm*>(window);
        accept = form && form != this && form->GetFormKind() == rqfkImage &&
                 SameTextIgnoringCase(form->GetPatientGuid(), GetPatientGuid()) && !FullMouthSeries->HasSeries(guid);
    }
    if (accept && slot) {
        const TRQImageType wanted = AcceptedImageType(slot->GetSlotType());
        // A slot type that maps to rqitUnknown takes any kind of image. Otherwise the modality has
        // to be equal, and a view without a working image is refused.
        if (wanted != rqitUnknown) {
            TImagePtr image = view->GetWorkingImage();
            accept = image.Get() && ::GetImageModality(image->info) == wanted;
        }
    }
    // The slot that is waiting for a capture is reserved for it, even for an image that would fit.
    if (slot && slot == CaptureSlot) {
        accept = false;
    }
}

// ---- saving ----

CSafePtr<CStudy> TRQFMSForm::GetSeriesStudy(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return CSafePtr<CStudy>();
    }
    const std::string studyGuid = series->GetInfoValue("study_guid");
    CSafePtr<CStudy> study;
    bool found = false;
    if (Manager) {
        Manager->FormGetPatientStudy(this, GetPatientGuid(), found, study, studyGuid);
    }
    // The manager's study is taken at once only when its GUID is the one the series names. A
    // different one is kept back as a last resort, after the form's own study has been tried.
    if (found && study.Get() && SameTextIgnoringCase(GuidOf(study.Get()), studyGuid)) {
        return study;
    }
    // The series' own study is the form's in the common case.
    if (Study.Get() && (studyGuid.empty() || SameTextIgnoringCase(GuidOf(Study.Get()), studyGuid))) {
        return Study;
    }
    // Reached when the form's study does not match either: a study the manager found is still
    // better than none. Callers have to test the result, since it can be empty.
    return found ? study : CSafePtr<CStudy>();
}

bool TRQFMSForm::DoImageSave(TRQImageSaveOptions options, const CSafePtr<CImageSeries>& series)
{
    TRQUberImage* view = nullptr;
    CSafePtr<CImageSeries> shown;
    // The GUID alone is not enough. The view may hold another object for the same series, and then
    // its edits do not belong to the series being saved, so the view is left out of it.
    const bool inSlot = series.Get() && FullMouthSeries->FindSeries(series->GetGuid().GetString(), shown, view) &&
                        shown.Get() == series.Get();
    if (inSlot && view) {
        // Writes what the user did in the view into the image's XML before the save; without it
        // the stored image would lack the latest edits.
        view->UpdateImageXml();
    }
    const bool result = TRQImageDocument::DoImageSave(options, series);
    // The undo steps go only after a successful save. A refused save keeps them, so the user loses
    // nothing by trying.
    if (result && inSlot && view) {
        view->ClearUndoBuffers();
    }
    return result;
}

bool TRQFMSForm::SaveImages(unsigned options)
{
    if (!Initialized) {
        return false;
    }
    // A saved series counts as a success without writing anything; the notification still goes
    // out, so that displays depending on the status are refreshed.
    if (ReportedSaveStatus() == rqsvSaved) {
        StateChanged(12);
        return true;
    }
    // The slot's design image must not get into the picture made for the record further down. It
    // is switched on again near the end, so a return added between the two places would leave it
    // hidden.
    if (CaptureSlot) {
        CaptureSlot->SetShowDesignImage(false);
    }
    bool slotsSaved = true;
    // Bit 0x04 in the options leaves the slot images out and goes straight to the record.
    // slotsSaved then keeps its initial true.
    if (!(options & 0x04)) {
        const TRQImageSaveOptions slotOptions = static_cast<TRQImageSaveOptions>(options | rqisoForce | rqisoAutoStore);
        for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
            CSafePtr<CImageSeries> series = FullMouthSeries->GetImageSeries(k);
            // Images already saved are passed over, so a second attempt after a refusal takes up
            // only what is still open.
            if (!series.Get() || GetSeriesSaveStatus(series->GetInfo()) == rqsvSaved) {
                continue;
            }
            const std::string guid = series->GetGuid().GetString();
            bool saved = false;
            bool inImageForm = false;
            bool open = false;
            if (Manager) {
                Manager->FormIsImageOpen(this, guid, inImageForm, open);
            }
            // An image with its own window is saved by that window; the form's DoImageSave covers
            // the rest.
            if (open && inImageForm) {
                Manager->FormSaveImageForm(this, guid, saved);
            } else {
                saved = DoImageSave(slotOptions, series);
            }
            if (!saved) {
                // The database said why (its refusal or the error): the
                // remaining slots would only repeat it.
                slotsSaved = false;
                break;
            }
        }
    }
    // Starts as true for a read-only window, which stores no record: its result then depends on
    // the slot images alone.
    bool recordSaved = true;
    if (!ReadOnly) {
        // The record names its slot series: it is stored only when every one
        // of them is saved, so that it never points at a series that is not.
        recordSaved = false;
        if (slotsSaved) {
            // The present slot arrangement has to be written into the record before it is stored,
            // otherwise the old arrangement would go to the database.
            FullMouthSeries->StoreTemplateXmlTo(FMSeries);
            CSafePtr<CImage> picture;
            // A failure to make the thumbnail does not stop the save; the record then keeps the
            // picture it had.
            if (GetSeriesImage(picture)) {
                FMSeries->SetTemplateImage(picture);
            }
            recordSaved = SaveFullMouthSeries(FMSeries);
            if (recordSaved) {
                SaveStatus = rqsvSaved;
                if (IsFormActive()) {
                    StateChanged(12);
                }
            }
        }
    }
    if (CaptureSlot) {
        CaptureSlot->SetShowDesignImage(true);
    }
    UpdateActionStates();
    return slotsSaved && recordSaved;
}

// Returns true when the window may close. It asks only if something is unsaved and the close was
// not already agreed to, and the question depends on whether the database can be reached.
bool TRQFMSForm::QuerySaveChanges()
{
    // The consent is kept in the series' own XML node, so it is still known when the same close
    // runs through this query a second time.
    bool accepted = FMSeries.Get() && IsSeriesClosingAccepted(FMSeries->GetXmlNode());
    if (CloseWithoutQueryFlag || ReportedSaveStatus() == rqsvSaved || accepted) {
        return true;
    }
    bool directUnsaved = false;
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        CSafePtr<CImageSeries> series = FullMouthSeries->GetImageSeries(k);
        if (series.Get() && GetSeriesSaveStatus(series->GetInfo()) == rqsvUnsaved &&
            IsDirectDeviceSource(::GetSeriesReceivedFrom(series->GetInfo()))) {
            directUnsaved = true;
        }
    }
    // Shared by the answers that end the window's hold on its images: it releases the series in
    // the slots and then records the consent. Cancelling must not come here, since the window goes
    // on using those series.
    auto release = [this]() {
        std::vector<CSafePtr<CImageSeries>> list;
        GetSeriesList(list);
        for (const CSafePtr<CImageSeries>& series : list) {
            ReleaseSeries(series);
        }
        // The user has answered for this close: the close that follows the
        // query (and any further query of it) does not ask again.
        if (FMSeries.Get()) {
            SetSeriesClosingAccepted(FMSeries->GetXmlNode(), true);
        }
    };
    if (IsDatabaseConnected()) {
        const int result = docmsg::Show(Translate("Do you want to save the changes?"), docmsg::Warning,
                                        docmsg::Yes | docmsg::No | docmsg::Cancel);
        if (result == docmsg::ResultYes) {
            // A save the database refused (the folder database stores
            // nothing) has shown its message once; the user asked to leave,
            // so the close goes on instead of holding the patient open.
            SaveImages(static_cast<unsigned>(rqisoAutoStore));
            release();
            return true;
        }
        if (result == docmsg::ResultNo) {
            release();
            return true;
        }
        return false;
    }
    if (directUnsaved) {
        // As the stack window: the captured series are kept for the
        // temporary save that follows the close.
        const int result =
            docmsg::Show(Translate("Changes you have made cannot be saved because connection to database is down. "
                                   "Captured images will be saved to temporary location so that they can be "
                                   "restored later."),
                         docmsg::Warning, docmsg::Ok | docmsg::Cancel);
        if (result != docmsg::ResultOk) {
            return false;
        }
        // The consent is noted on the individual series here, and `release` is not called, because
        // they are still needed after the window has gone.
        for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
            if (CSafePtr<CImageSeries> series = FullMouthSeries->GetImageSeries(k); series.Get()) {
                SetSeriesClosingAccepted(series->GetInfo(), true);
            }
        }
        return true;
    }
    const int result =
        docmsg::Show(Translate("Changes you have made cannot be saved because connection to database is down. "
                               "Do you want to close without saving?"),
                     docmsg::Warning, docmsg::Yes | docmsg::No);
    if (result == docmsg::ResultYes) {
        release();
        return true;
    }
    return false;
}

bool TRQFMSForm::CloseWithoutQuery()
{
    CaptureActive = false;
    TRQImageDocument::CloseWithoutQuery();
    CloseForm();
    return true;
}

// ---- pictures, printing, exports ----

bool TRQFMSForm::RenderSeriesBitmap(int size, const QColor& background, QImage& bitmap)
{
    // The marks are slot captions and would be drawn into the picture as "EDITING". They are
    // switched off for the drawing and on again before the result is looked at, so a failed
    // rendering leaves them showing as well.
    SetShowEditingMarks(false);
    const bool ok = FullMouthSeries->RenderToBitmap(bitmap, background, size, size);
    SetShowEditingMarks(true);
    return ok && !bitmap.isNull();
}

bool TRQFMSForm::RenderSeriesBitmapShrinking(int size, const QColor& background, QImage& bitmap)
{
    if (RenderSeriesBitmap(size, background, bitmap)) {
        return true;
    }
    for (;;) {
        // Each round takes three quarters of the last size and gives up at 400 or below. Starting
        // from 1024 it tries 768, 576 and 432; the next value, 324, ends the loop with false.
        size = static_cast<int>(std::lround(size * 0.75));
        if (size <= 400) {
            return false;
        }
        if (RenderSeriesBitmap(size, background, bitmap)) {
            return true;
        }
    }
}

namespace {

// The lowest byte is red, then green, then blue. 0x0000FF therefore gives pure red (255, 0, 0) and
// 0xFF0000 pure blue.
QColor FromTColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

QImage TRQFMSForm::RenderPicture(bool entireImage)
{
    // The whole-image variant is not offered for a series.
    if (entireImage || !Initialized) {
        return QImage();
    }
    int size = 1024;
    std::uint32_t background = 0xFFFFFF;
    // The call may have altered its arguments before it failed, so both defaults, a size of 1024
    // and white, are set again.
    if (!GetPrintSettings(size, background)) {
        size = 1024;
        background = 0xFFFFFF;
    }
    QImage bitmap;
    return RenderSeriesBitmapShrinking(size, FromTColor(background), bitmap) ? bitmap : QImage();
}

bool TRQFMSForm::GetSeriesImage(CSafePtr<CImage>& image)
{
    SetShowEditingMarks(false);
    const bool ok = FullMouthSeries->GetThumbnail(image);
    SetShowEditingMarks(true);
    // Empties the pointer on failure, so a caller never mistakes a picture it passed in for the
    // new one.
    if (!ok) {
        image.Reset();
    }
    return ok;
}

bool TRQFMSForm::CopyToClipboard(int options)
{
    std::uintptr_t handle = 0;
    return TRQCustomImageForm::CopyToClipboard(options, handle);
}

bool TRQFMSForm::GetPrintImage(int index, TRQPrintBitmap& picture)
{
    // Emptied first, so that each failing return below leaves no half-filled picture. A series
    // prints as a single picture, and only index 0 is valid.
    picture = TRQPrintBitmap();
    if (index != 0) {
        return false;
    }
    const QImage bitmap = RenderPicture(false);
    CSafePtr<CImage> image;
    if (bitmap.isNull() || !BitmapToImage(bitmap, image)) {
        return false;
    }
    picture.Kind = 1;
    picture.Bitmap = image;
    picture.Xml = GetSeriesXmlWithReferences();
    return true;
}

bool TRQFMSForm::ExportWindow()
{
    if (!Initialized) {
        return false;
    }
    TRQExportParams params;
    params.Title = Translate("Export");
    params.Kind = 1;
    TRQImageFormatDescriptor descriptor;
    descriptor.ExcludeBitmap = false;
    params.ImageDescriptors.push_back(descriptor);
    params.FileName = SafeExportNamePart(MakeExportFileName(Patient, FMSeries->GetXmlNode(), false));
    params.OnGetFileNames = [this](const TRQExportParams& p, std::vector<std::string>& names) {
        names = ListFMSExportFileNames(p, ExportItems);
    };
    // With no handler set there is nobody to choose a file, which counts as a cancelled export.
    if (!OnSelectExportFile || !OnSelectExportFile(this, params)) {
        return false;
    }
    // The busy state has to be ended by the matching call at the bottom. Failures in between
    // therefore only leave `result` at false and do not return.
    DocumentBusyStart();
    const QImage bitmap = RenderPicture(false);
    bool result = false;
    CSafePtr<CImage> image;
    if (bitmap.isNull()) {
        DoError(TRQError("Export failed. Image could not be created.", 2, "TRQFMSForm", "ExportWindow",
                         "Burning failed.", false));
    } else if (!BitmapToImage(bitmap, image) || !image.Get()) {
        DoError(TRQError("Export failed. Image could not be created.", 2, "TRQFMSForm", "ExportWindow",
                         "Conversion failed.", false));
    } else {
        image->orientation = 7;
        // The picture carries the series' date and time and an identity of
        // its own, nothing else.
        tXmlTreeNodePtr node = FMSeries->GetXmlNode();
        const std::string date = node.Get() ? TrimText(node->GetAttributeChildValue("date")) : std::string();
        const std::string time = node.Get() ? TrimText(node->GetAttributeChildValue("time")) : std::string();
        // A new node replaces the info made during conversion, so the file holds only what is set
        // in the next lines.
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        SetImageDateTime(image->info, date, time, "");
        SetNewImageGuid(image);
        // ExportImage expects an image within a series, so the picture gets a temporary one of its
        // own. The series shown in the window is not touched.
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        series->AddImage(image);
        result = ExportImage(false, false, Patient, Study, series, image);
    }
    DocumentBusyEnd();
    return result;
}

bool TRQFMSForm::BuildExportItems(TRQExportParams& params)
{
    // ExportItems and the descriptors in `params` are parallel lists: a slot without a series or
    // image is left out of both, so position k means the same image in each. The file name
    // callbacks read ExportItems afterwards, so it has to stay unchanged until the export is over.
    ExportItems.clear();
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        TRQUberImage* view = FullMouthSeries->GetImage(k);
        CSafePtr<CImageSeries> series = view ? view->GetImageSeries() : CSafePtr<CImageSeries>();
        TImagePtr image = view ? view->GetWorkingImage() : TImagePtr();
        if (!series.Get() || !image.Get()) {
            continue;
        }
        ExportItems.push_back({series->GetGuid().GetString(), ::GetImageModality(image->info)});
        TRQImageFormatDescriptor descriptor = MakeImageFormatDescriptor(image);
        descriptor.ExcludeBitmap = true;
        params.ImageDescriptors.push_back(descriptor);
    }
    return !ExportItems.empty();
}

bool TRQFMSForm::ExportSlotImage(const std::string& seriesGuid, const std::string& path, TRQExportParams& params)
{
    CXmlTreeNode index("exported_images");
    BuildFMSExportedImagesXml(params, ExportItems, seriesGuid, index);
    // Writes the present slot arrangement into the record, from which the export template is built
    // next; otherwise an earlier arrangement would be exported.
    FullMouthSeries->StoreTemplateXml();
    CXmlTreeNode copy("full_mouth_series");
    if (BuildFMSExportTemplateXml(params, ExportItems, FMSeries->GetXmlNode(), copy)) {
        index.AppendNode(tXmlTreeNodePtr(new CXmlTreeNode(copy)));
    }
    CSafePtr<CImageSeries> series;
    TRQUberImage* view = nullptr;
    if (!FullMouthSeries->FindSeries(seriesGuid, series, view) || !view) {
        return false;
    }
    // Has to come before GetRawData, so that the exported image carries the latest edits made in
    // the view.
    view->UpdateImageXml();
    TImagePtr image;
    if (!view->GetRawData(image) || !image.Get()) {
        return false;
    }
    if (!image->info.Get()) {
        image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    }
    // Clears out the working data before the index is added, so that it does not travel with the
    // file.
    RemoveAllTempData(image->info);
    tXmlTreeNodePtr& exported = image->info->GetOrAddChild("exported_images");
    exported->ParseXml(index.GetXml(), false);
    const bool result = OnExportImages ? OnExportImages(this, path, params, Patient, Study, series, image) : false;
    // Counts the image whether or not the handler succeeded. The returns above skip this, but a
    // failure ends the loop in ExportRawData anyway.
    ++params.ProgressPosition;
    if (params.OnProgress) {
        params.OnProgress(params);
    }
    return result;
}

bool TRQFMSForm::ExportRawData()
{
    if (!Initialized) {
        return false;
    }
    TRQExportParams params;
    DocumentBusyStart();
    if (!BuildExportItems(params)) {
        // Balances the start above; each way out of this method has to end the busy state it
        // began.
        DocumentBusyEnd();
        return false;
    }
    params.Title = Translate("FMS Export");
    params.Kind = 2;
    params.FileName = SafeExportNamePart(MakeExportFileName(Patient, FMSeries->GetXmlNode(), false));
    params.ProgressMax = static_cast<int>(ExportItems.size());
    params.ProgressPosition = 0;
    params.OnGetFileNames = [this](const TRQExportParams& p, std::vector<std::string>& names) {
        names = ListFMSExportFileNames(p, ExportItems);
    };
    params.OnProgress = [this](const TRQExportParams& p) {
        // ProgressMode is 0 until the export proper begins, so reports that arrive while the file
        // is still being chosen change nothing on display.
        if (ProgressMode != 0) {
            Progress = ExportProgressPercent(p.ProgressPosition, p.ProgressMax);
            StateChanged(20);
        }
    };
    // The busy state is lifted while the user chooses the file and taken up again for the export
    // itself.
    DocumentBusyEnd();
    if (!OnSelectExportFile || !OnSelectExportFile(this, params)) {
        return false;
    }
    DocumentBusyStart();
    Progress = 0;
    ProgressMode = 4;
    StateChanged(20);
    bool result = true;
    // Listed only now, because the user's choice in the dialog can alter the parameters the names
    // depend on. Name k belongs to ExportItems[k].
    const std::vector<std::string> names = ListFMSExportFileNames(params, ExportItems);
    // Stops at the first image that fails; files written before it stay where they are.
    for (std::size_t k = 0; k < ExportItems.size() && result; ++k) {
        result = ExportSlotImage(ExportItems[k].SeriesGuid, names[k], params);
    }
    Progress = 0;
    ProgressMode = 0;
    StateChanged(20);
    DocumentBusyEnd();
    return result;
}

// ---- slot images leaving the series, storing ----

bool TRQFMSForm::ExtractImage(TRQUberImage* view)
{
    IRQDocumentForm* form = nullptr;
    return ExtractImage(view, form);
}

IRQDocumentForm* TRQFMSForm::OpenDroppedImage(IRQDragSource* source)
{
    auto* slotSource = dynamic_cast<TRQSlotImageDragSource*>(source);
    TRQUberImage* view = slotSource ? slotSource->GetView() : nullptr;
    // A view is only set when slotSource is, so the second test may use the pointer. Images
    // dragged from another series window are not taken, as their slot is not this form's to empty.
    if (!view || slotSource->GetFMSForm() != this) {
        return nullptr;
    }
    IRQDocumentForm* form = nullptr;
    return ExtractImage(view, form) ? form : nullptr;
}

// Moves an image out of its slot into a window of its own. Without a view it takes the image of
// the slot last used for a popup. The new window is opened first and the slot emptied only when
// that worked, so a failure leaves the image in the series.
bool TRQFMSForm::ExtractImage(TRQUberImage* view, IRQDocumentForm*& form)
{
    form = nullptr;
    if (!view) {
        TRQTemplateSlot* slot = FullMouthSeries->LastPopupSlot;
        if (slot && !FullMouthSeries->IsSlotEmpty(slot)) {
            FullMouthSeries->GetSlotImage(slot, view);
        }
    }
    if (!view || !Manager) {
        return false;
    }
    const std::string guid = view->GetSeriesGuidText();
    bool inImageForm = false;
    bool open = false;
    Manager->FormIsImageOpen(this, guid, inImageForm, open);
    if (open && inImageForm) {
        return false;
    }
    CSafePtr<CImageSeries> series;
    TRQUberImage* found = nullptr;
    // Makes sure the view really is the one this series shows for the GUID and that both hold the
    // same series object. A view from elsewhere would otherwise remove an image that was never
    // moved.
    if (!FullMouthSeries->FindSeries(guid, series, found) || found != view ||
        series.Get() != view->GetImageSeries().Get()) {
        return false;
    }
    CSafePtr<CStudy> study = GetSeriesStudy(series);
    if (!study.Get()) {
        return false;
    }
    TRQSlotViewSource source(view);
    bool opened = false;
    Manager->FormOpenImageInNewForm(this, &source, opened, form, false, study, Patient);
    if (!opened) {
        form = nullptr;
        return false;
    }
    // The GUID was copied at the start because the view may go together with its series; the view
    // is not used after this.
    FullMouthSeries->RemoveSeries(guid);
    if (SameTextIgnoringCase(LastCapturedGuid, guid)) {
        LastCapturedGuid.clear();
    }
    UpdateButtons();
    return true;
}

// Returns true when the image may leave the series: it is saved already, the user answered No, or
// answered Yes and the save worked. Cancel, a failed save and a missing series all keep it in
// place.
bool TRQFMSForm::QuerySaveSlotSeries(const CSafePtr<CImageSeries>& series)
{
    if (!series.Get()) {
        return false;
    }
    const int status = GetSeriesSaveStatus(series->GetInfo());
    if (status == rqsvSaved) {
        return true;
    }
    const int answer = docmsg::Show(Translate(status == rqsvChanged
                                                  ? "Image has been changed. Do you want to save the changes?"
                                                  : "Image has not been saved yet. Do you want to save it before "
                                                    "closing?"),
                                    docmsg::Confirmation, docmsg::Yes | docmsg::No | docmsg::Cancel);
    if (answer == docmsg::ResultYes) {
        return DoImageSave(rqisoAutoStore, series);
    }
    return answer == docmsg::ResultNo;
}

// Takes an image out of the series without opening it elsewhere. An empty GUID stands for the slot
// last used for a popup, which is how Perform calls it.
bool TRQFMSForm::ExtractAndCloseImage(const std::string& seriesGuid)
{
    CSafePtr<CImageSeries> series;
    TRQUberImage* view = nullptr;
    std::string guid = seriesGuid;
    if (!guid.empty()) {
        FullMouthSeries->FindSeries(guid, series, view);
    } else if (TRQTemplateSlot* slot = FullMouthSeries->LastPopupSlot; slot && !FullMouthSeries->IsSlotEmpty(slot)) {
        FullMouthSeries->GetSlotImage(slot, view);
        if (view) {
            guid = view->GetSeriesGuidText();
            series = view->GetImageSeries();
        }
    }
    if (!view || !series.Get()) {
        return false;
    }
    bool inImageForm = false;
    bool open = false;
    if (Manager) {
        Manager->FormIsImageOpen(this, guid, inImageForm, open);
    }
    // An image being edited in its own window stays in its slot. The order matters as well: the
    // user is asked to save only if the image can be removed at all.
    if ((open && inImageForm) || !QuerySaveSlotSeries(series)) {
        return false;
    }
    const bool removed = FullMouthSeries->RemoveSeries(guid);
    if (SameTextIgnoringCase(LastCapturedGuid, guid)) {
        LastCapturedGuid.clear();
    }
    UpdateButtons();
    return removed;
}

bool TRQFMSForm::StoreImages()
{
    const int count = FullMouthSeries->GetImageCount();
    auto translate = [](const std::string& text) { return Translate(text); };
    if (count < 1) {
        docmsg::Show(Translate("There is no images to store in this FMS."), docmsg::Information, docmsg::Ok);
        return false;
    }
    int readOnly = 0;
    int already = 0;
    std::vector<int> toStore;
    for (int k = 0; k < count; ++k) {
        TRQUberImage* view = FullMouthSeries->GetImage(k);
        CSafePtr<CImageSeries> series = view ? view->GetImageSeries() : CSafePtr<CImageSeries>();
        if (!view || !series.Get()) {
            continue;
        }
        TImagePtr image = view->GetWorkingImage();
        // Read-only is tested first, so a read-only image that was stored before counts as
        // read-only and not as stored. With 18 images, 2 of them read-only and 4 already stored,
        // 12 are left to send.
        if (IsSeriesReadOnly(series->GetInfo())) {
            ++readOnly;
        } else if (image.Get() && static_cast<int>(::GetStoreStatus(image->info)) != 0) {
            ++already;
        } else {
            toStore.push_back(k);
        }
    }
    if (toStore.empty()) {
        docmsg::Show(FMSNothingToStoreText(count, already, readOnly, translate), docmsg::Information, docmsg::Ok);
        return false;
    }
    // Checked once before the loop, and only when there is something to send, so a missing
    // destination does not fail for each image in turn.
    if (!CheckStorageDestination(false)) {
        return false;
    }
    int stored = 0;
    int failed = 0;
    for (int k : toStore) {
        TRQUberImage* view = FullMouthSeries->GetImage(k);
        TImagePtr raw;
        const char* problem = nullptr;
        CSafePtr<CStudy> study;
        if (!view) {
            problem = "Cannot store image. Image could not be read from FMS.";
        } else if (!view->GetRawData(raw) || !raw.Get()) {
            // The tests build on one another: the study is looked up only once the raw image is
            // there, and the first problem found is the one reported. The loop goes on with the
            // next image.
            problem = "Cannot store image. Image could not be prepared for storing.";
        } else if (!(study = GetSeriesStudy(view->GetImageSeries())).Get()) {
            problem = "Cannot store image. Study could not be found.";
        }
        if (problem) {
            ++failed;
            DoError(TRQError(problem, 2, "TRQFMSForm", "StoreImages", "", false));
            continue;
        }
        if (DoImageStore(false, raw, view->GetImageSeries(), FullMouthSeries->GetFullMouthSeries(), study)) {
            // The store worked on the raw image, so its DICOM UID and status are copied back to
            // the image on display. Without this a second call would find the old status and send
            // the image again.
            if (TImagePtr shown = view->GetWorkingImage(); shown.Get() && shown->info.Get() && raw->info.Get()) {
                std::string uid;
                if (GetDicomInstanceUid(raw->info, uid)) {
                    SetDicomInstanceUid(shown->info, uid);
                }
                ::SetStoreStatus(shown->info, ::GetStoreStatus(raw->info));
            }
            ++stored;
        } else {
            ++failed;
        }
    }
    docmsg::Show(FMSStoreSummary(stored, already, readOnly, failed, translate), docmsg::Information, docmsg::Ok);
    // Saves the new store states along with the images. This waits until the loop is done, so the
    // series is saved once and not after every image.
    if (stored > 0) {
        SaveImages(static_cast<unsigned>(rqisoForce));
    }
    StateChanged(0);
    return failed == 0;
}

void TRQFMSForm::Perform(const std::string& operation, int argument)
{
    (void)argument;
    if (operation == "ExtractImage") {
        // With no view given, the image of the slot last used for a popup is meant; the empty text
        // below says the same. Results are dropped, and an unknown operation name does nothing.
        ExtractImage(nullptr);
    } else if (operation == "ExtractAndCloseImage") {
        ExtractAndCloseImage(std::string());
    } else if (operation == "StoreImages") {
        StoreImages();
    } else if (operation == "SaveImages") {
        SaveImages(static_cast<unsigned>(argument));
    } else if (operation == "CopyToClipboard") {
        CopyToClipboard(argument);
    } else if (operation == "ExportWindow") {
        ExportWindow();
    } else if (operation == "ImportToForm") {
        ImportToSelectedSlot();
    }
}

// ---- document form port ----

std::string TRQFMSForm::GetPatientGuid() const { return GuidOf(Patient.Get()); }

std::string TRQFMSForm::GetStudyGuid() const { return GuidOf(Study.Get()); }

bool TRQFMSForm::ShowsItem(const std::string& guid) const
{
    // The test for an empty GUID is needed because a form without a record has an empty GUID
    // itself, and the two would compare as equal.
    return !guid.empty() && (SameTextIgnoringCase(GetFMSGuid(), guid) || FullMouthSeries->HasSeries(guid));
}

bool TRQFMSForm::ShowsStudy(const std::string& guid) const
{
    return Study.Get() && SameTextIgnoringCase(GetStudyGuid(), guid);
}

TRQFormActionSet TRQFMSForm::GetFormActions() const { return GetCapabilities(); }

void TRQFMSForm::SetMeasurementUnit(unsigned char unit)
{
    TRQImageDocument::SetMeasurementUnit(unit);
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        FullMouthSeries->GetImage(k)->SetMeasurementUnit(static_cast<TRQMeasurementUnit>(unit));
    }
}

void TRQFMSForm::SetShowTeethNumbers(bool value) { SetAmericanTeethNumbers(value); }

void TRQFMSForm::SetShowSlotTitle(bool value) { FullMouthSeries->SetShowSlotTitle(value); }

void TRQFMSForm::SetCalcBrightnessFromContrast(bool value)
{
    TRQImageDocument::SetCalcBrightnessFromContrast(value);
    FullMouthSeries->SetCalcBrightnessFromContrast(value);
}

void TRQFMSForm::SetSensorImageSetName(const std::string& name)
{
    TRQImageDocument::SetSensorImageSetName(name);
    FullMouthSeries->SetSensorImageSetName(name);
}

// A series has no zoom size of its own: the arguments are ignored and the size of its window is
// returned.
TRQFormSize TRQFMSForm::GetSizeForZoom(double, int, int, int) const
{
    const QWidget* window = WindowWidget();
    return window ? TRQFormSize{window->width(), window->height()} : TRQFormSize{};
}

void TRQFMSForm::SetBounds(int left, int top, int width, int height)
{
    WindowWidget()->setGeometry(left, top, width, height);
}

void TRQFMSForm::ShowForm()
{
    // The series fills the place the form manager gave it; the document
    // area's open modes size image windows only.
    QWidget* window = WindowWidget();
    const QRect placed = window->geometry();
    // Qt sets this attribute once a widget has been given a size or geometry explicitly. Only a
    // window placed in that way is put back below; any other keeps the geometry that showing it
    // chose.
    const bool wasPlaced = window->testAttribute(Qt::WA_Resized);
    TRQCustomImageForm::ShowForm();
    if (wasPlaced && window->geometry() != placed) {
        window->setGeometry(placed);
    }
}

void TRQFMSForm::RepaintForm() { TRQCustomImageForm::RepaintForm(); }

bool TRQFMSForm::QuerySave() { return QuerySaveChanges(); }

void TRQFMSForm::CloseForm() { TRQCustomImageForm::CloseForm(); }

void TRQFMSForm::BindFormEvents(TRQFormManager* manager)
{
    Manager = manager;
    BindShellFormEvents(this, *this, *this, Manager);
    BindShellDocumentErrors(this, *this, Manager);
    // The series record goes to the database through the form manager.
    OnSaveFullMouthSeries = [this](TRQImageDocument*, const CSafePtr<CFMSeries>& series) {
        bool result = false;
        if (Manager) {
            Manager->FormSaveFMS(this, series, result, Study);
        }
        return result;
    };
    // A saved record moved to another study is the database's transfer.
    OnTransferFMS = [this](TRQImageDocument*, const CSafePtr<CFMSeries>& series, const CSafePtr<CStudy>& target) {
        bool result = false;
        if (Manager) {
            Manager->FormTransferFMS(this, true, result, target, series);
        }
        return result;
    };
}

void TRQFMSForm::SetActiveForm(bool active) { SetFormActive(active); }

bool TRQFMSForm::CloseFormWithoutQuery() { return CloseWithoutQuery(); }

TRQFormSize TRQFMSForm::GetFormSize() const { return GetSizeForZoom(0, 0, 0, 0); }

void TRQFMSForm::GetPosition(int& left, int& top) const
{
    const QWidget* window = WindowWidget();
    left = window ? window->x() : 0;
    top = window ? window->y() : 0;
}

int TRQFMSForm::GetSaveStatus() const { return ReportedSaveStatus(); }

const IRQFormStateSource* TRQFMSForm::GetFormState() const
{
    // Made on the first request and kept for the form's lifetime, so callers must neither delete
    // it nor hold it longer than the form.
    if (!State) {
        State = MakeShellFormState(*const_cast<TRQFMSForm*>(this), []() { return nullptr; });
    }
    return State;
}

bool TRQFMSForm::GetSeriesList(std::vector<CSafePtr<CImageSeries>>& list) const
{
    list.clear();
    for (int k = 0; k < FullMouthSeries->GetImageCount(); ++k) {
        if (CSafePtr<CImageSeries> series = FullMouthSeries->GetImageSeries(k); series.Get()) {
            list.push_back(series);
        }
    }
    return !list.empty();
}

CSafePtr<CImageSeries> TRQFMSForm::GetSeriesByGuid(const std::string& guid) const
{
    CSafePtr<CImageSeries> series;
    FindSeries(guid, series);
    return series;
}

bool TRQFMSForm::GetSeriesImages(const std::string& seriesGuid, std::vector<CSafePtr<CImage>>& images) const
{
    images.clear();
    CSafePtr<CImageSeries> series;
    TRQUberImage* view = nullptr;
    if (!FullMouthSeries->FindSeries(seriesGuid, series, view) || !view) {
        return false;
    }
    // Brings the image's XML up to date with the view first, so the caller gets the picture as it
    // is now, including edits not yet saved.
    view->UpdateImageXml();
    TImagePtr raw;
    if (!view->GetRawData(raw) || !raw.Get()) {
        return false;
    }
    if (raw->info.Get()) {
        CSafePtr<CXmlTreeNode> temp;
        ExtractImageTempData(raw->info, temp);
    }
    images.push_back(raw);
    return true;
}

bool TRQFMSForm::ContainsSeries(const std::string& seriesGuid) const { return FullMouthSeries->HasSeries(seriesGuid); }

bool TRQFMSForm::FindSeries(const std::string& guid, CSafePtr<CImageSeries>& series) const
{
    TRQUberImage* view = nullptr;
    return FullMouthSeries->FindSeries(guid, series, view);
}

bool TRQFMSForm::HasEmptySlot() const { return FullMouthSeries->HasEmptySlot(); }

bool TRQFMSForm::IsMinimized() const
{
    const QWidget* window = WindowWidget();
    return window && window->isMinimized();
}

void TRQFMSForm::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    if (Manager) {
        // Without a manager nobody objects and the window closes. With one, the question goes
        // through it and a refusal stops everything before any lock is touched.
        Manager->FormCloseQuery(this, canClose);
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    TRQCustomImageForm::closeEvent(event);
    // The base class can still refuse the close, so locks are released and the manager is told
    // only when the event remains accepted.
    if (event->isAccepted() && Manager) {
        TRQFormManager* manager = Manager;
        // The series was locked for this window when it opened (not when it
        // opened read-only): the lock goes with the window.
        if (Initialized && !ReadOnly && FMSeries.Get() && manager->OnUnlockFMS) {
            manager->OnUnlockFMS(FMSeries);
        }
        // The slot series this window locked and still holds alone.
        for (const CSafePtr<CImageSeries>& series : LockedSlotSeries) {
            const std::string guid = series->GetGuid().GetString();
            bool inImageForm = false;
            bool elsewhere = false;
            manager->FormIsImageOpen(this, guid, inImageForm, elsewhere);
            // A series that has left its slot, or that another window also holds, keeps its lock:
            // unlocking it here would take it away from a window still working on it.
            if (FullMouthSeries->HasSeries(guid) && !elsewhere) {
                bool unlocked = false;
                manager->FormUnlockSeries(this, unlocked, series);
            }
        }
        // Emptied before the manager is told of the close, so no lock can be given back twice.
        LockedSlotSeries.clear();
        manager->FormClose(this);
        manager->FormClosing(this);
        SetFormActive(false);
        // Comes last, since the steps above need the manager. A further close event then finds
        // none and neither asks nor unlocks again.
        Manager = nullptr;
    }
}

#endif
