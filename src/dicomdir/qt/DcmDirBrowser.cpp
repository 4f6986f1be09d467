/*
 * Shows the patients, studies and series of a loaded directory in two check lists and a strip of
 * image slots, and turns clicks into selections. The loaders fill the model first and then one row
 * per patient; selecting a patient fills the study rows and the slots, selecting a study only the
 * slots. Check states live in the model: a click toggles them there, and UpdateCheckStatusesInGui
 * copies them back into icons and slot selections. Row and slot numbers are the model's indices,
 * so widgets and model must be filled and cleared together. Pictures arrive later through
 * InsertLoadedImage, between the owner's start and stop callbacks.
 */
#include "dicomdir/qt/DcmDirBrowser.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/qt/RQErrorDialog.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Image.h"
#include "metadata/ImageDataOperations.h"
#include "settings/Translator.h"
#include "thumbnails/ThumbnailTypes.h"
#include "thumbnails/qt/RQImageSlot.h"
#include "thumbnails/qt/RQImageSlotList.h"

namespace {


// Indexed by column number, in the same order as the captions below. Unlike the captions, these
// names are not translated, so they stay the same in every language.
const char* const kPatColumnNames[] = {"PatNameColumn", "PatIDColumn"};
const char* const kStudyColumnNames[] = {"StudyModalitiesColumn", "StudyDateColumn", "StudyTimeColumn",
                                         "StudyDescriptionColumn", "StudyRequestingPhysicianColumn"};
const char* const kPatCaptions[] = {"Name", "Pat ID"};
const char* const kStudyCaptions[] = {"Modalities", "Date", "Time", "Description", "Requesting physician"};

// The check box is no Qt check state but an icon in column 0. With no root decoration and no
// indentation it sits at the left edge of the row, where the mouse handlers look for it by its x
// position.
QTreeWidget* MakeCheckList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setIconSize(QSize(14, 14));
    list->setIndentation(0);
    // Fixed row order: the handlers use a row's position as its index in the model, so sorting by
    // a header click would make them toggle the wrong entry.
    list->header()->setSectionsClickable(false);
    list->header()->setMinimumSectionSize(50);
    list->header()->setStretchLastSection(false);
    return list;
}

// Hands back the label and the list through the reference parameters. Qt's parent chain owns them
// all, so the caller deletes nothing.
QWidget* MakePanel(QWidget* parent, QLabel*& label, const char* caption, QTreeWidget*& list)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(1);
    label = new QLabel(ToQString(Translate(caption)), panel);
    label->setContentsMargins(2, 0, 0, 0);
    list = MakeCheckList(panel);
    layout->addWidget(label);
    layout->addWidget(list, 1);
    return panel;
}

}  // namespace

// State 0 is fully ticked, 1 partly ticked, and any other value draws the empty box; new rows use
// 2 for that. Note that 0 does not mean unticked.
QIcon DcmDirStateIcon(int state)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 1, 11, 11);
    if (state == 0) {
        // A tick.
        QPen pen(QColor(0, 0, 0));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawLine(3, 7, 5, 10);
        painter.drawLine(5, 10, 10, 3);
    } else if (state == 1) {
        // Partly ticked: a grey square.
        painter.fillRect(4, 4, 6, 6, QColor(0x80, 0x80, 0x80));
    }
    return QIcon(pixmap);
}

// Builds the widgets only; the browser connects the events. The captions are translated once,
// here, so a later change of language does not reach them.
TDcmDirBrowserFrame::TDcmDirBrowserFrame(QWidget* parent) : QWidget(parent)
{
    resize(556, 552);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterHorz = new QSplitter(Qt::Vertical, this);
    SplitterHorz->setHandleWidth(3);
    SplitterHorz->setChildrenCollapsible(false);
    layout->addWidget(SplitterHorz);
    SplitterVert = new QSplitter(Qt::Horizontal, SplitterHorz);
    SplitterVert->setChildrenCollapsible(false);
    PanelPatients = MakePanel(SplitterVert, LabelPatients, "Patients", CheckListViewPat);
    PanelStudies = MakePanel(SplitterVert, LabelStudies, "Studies", CheckListViewStu);
    PanelPatients->setMinimumWidth(50);
    PanelStudies->setMinimumWidth(50);
    SplitterVert->addWidget(PanelPatients);
    SplitterVert->addWidget(PanelStudies);
    // Extra width goes to the studies, and below extra height goes to the two lists, so the
    // patient panel and the image strip tend to keep their size when the window grows.
    SplitterVert->setStretchFactor(1, 1);
    PanelBottom = new QWidget(SplitterHorz);
    PanelBottom->setMinimumHeight(50);
    auto* bottomLayout = new QVBoxLayout(PanelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    ImageScrollBox = new QScrollArea(PanelBottom);
    ImageScrollBox->setFrameShape(QFrame::StyledPanel);
    ImageScrollBox->setFrameShadow(QFrame::Sunken);
    // The strip scrolls sideways only: its height is fitted to the viewport by FillImageList and
    // by the browser's resize handling. As the scroll area does not resize its widget itself, both
    // places are needed.
    ImageScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageScrollBox->setWidgetResizable(false);
    bottomLayout->addWidget(ImageScrollBox);
    SplitterHorz->addWidget(SplitterVert);
    SplitterHorz->addWidget(PanelBottom);
    SplitterHorz->setStretchFactor(0, 1);
    SplitterHorz->setStretchFactor(1, 0);

    CheckListViewPat->setColumnCount(2);
    CheckListViewPat->setHeaderLabels({ToQString(Translate(kPatCaptions[0])), ToQString(Translate(kPatCaptions[1]))});
    CheckListViewPat->setColumnWidth(0, 150);
    CheckListViewPat->setColumnWidth(1, 100);
    CheckListViewStu->setColumnCount(5);
    QStringList studyCaptions;
    for (const char* caption : kStudyCaptions)
        studyCaptions << ToQString(Translate(caption));
    CheckListViewStu->setHeaderLabels(studyCaptions);
    for (int i = 0; i < 5; ++i)
        CheckListViewStu->setColumnWidth(i, 100);

    ImageSlotList = new TRQImageSlotList();
    ImageSlotList->ColorMode = rqscmGrayscale;
    ImageSlotList->SetShowTitle(false);
    // The slots must not select themselves; their selection is set from the model.
    ImageSlotList->AutoSelect = false;
    ImageSlotList->setGeometry(2, 2, 200, 150);
    ImageScrollBox->setWidget(ImageSlotList);

    PopupMenu = new QMenu(this);
    ItemSelectall = PopupMenu->addAction(ToQString(Translate("Select all")));
    ItemUnselectall = PopupMenu->addAction(ToQString(Translate("Unselect all")));
}

// Empties the widgets only. The model and the remembered selection stay, so the browser calls this
// through ClearGui, which resets all of them.
void TDcmDirBrowserFrame::ClearLists()
{
    CheckListViewPat->clear();
    CheckListViewStu->clear();
    ImageSlotList->Clear();
}

// Joins the frame to the model: list clicks come in through the event filter, slot clicks and menu
// actions through callbacks.
TDcmDirBrowser::TDcmDirBrowser(QWidget* parent) : QWidget(parent)
{
    // The frame covers everything: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame = new TDcmDirBrowserFrame(this);
    // The browser itself paints nothing: the frame fills every pixel.
    Frame->setAutoFillBackground(true);
    layout->addWidget(Frame);
    // Both widgets are watched because Qt sends mouse events to the viewport of a list but key
    // events to the list itself.
    for (QTreeWidget* list : {Frame->CheckListViewPat, Frame->CheckListViewStu}) {
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
    }
    Frame->ImageScrollBox->viewport()->installEventFilter(this);
    Frame->ImageSlotList->OnSlotClick = [this](TRQImageSlotList*, int slot, bool& toggle) {
        // Keeps the slot list from toggling the slot on its own. OnImageSlotClick toggles the
        // model and then sets the selection from it, so the two cannot drift apart.
        toggle = false;
        OnImageSlotClick(slot);
    };
    connect(Frame->ItemSelectall, &QAction::triggered, this, [this] { OnSelectAllPatients(true); });
    connect(Frame->ItemUnselectall, &QAction::triggered, this, [this] { OnSelectAllPatients(false); });
    // Applies the default positions, since the splitters would otherwise choose sizes of their
    // own.
    SetHorzSplitterPos(HorzPos);
    SetVertSplitterPos(VertPos);
}

TDcmDirBrowser::~TDcmDirBrowser()
{
    // The callbacks are dropped first, so the owner is not called back while the browser is being
    // destroyed.
    OnStartLoadingImages = nullptr;
    OnStopLoadingImages = nullptr;
    Model.Clear();
}

// Runs whether or not anything is being loaded, and twice in a row when a loader calls it and then
// ClearGui. The owner's handler must bear repeated calls.
void TDcmDirBrowser::StopLoading()
{
    if (OnStopLoadingImages)
        OnStopLoadingImages(this);
}

// Passed to the model as its error handler. With OnError set, the owner alone decides how the
// error is shown; otherwise a dialog opens.
void TDcmDirBrowser::HandleErrorMessage(void*, TRQError& error)
{
    if (OnError)
        OnError(this, error);
    else
        ShowErrorDialog(error);
}

// Replaces the whole content. The old one is gone before the new text is parsed, so a failed load
// leaves the patient list empty and does not bring the former rows back.
void TDcmDirBrowser::SetXml(const std::string& xml)
{
    StopLoading();
    ClearGui();
    // An empty text empties the browser: nothing to report.
    if (xml.find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    // Handed over before each load, so a change of the browser's flag reaches the model with the
    // next load and leaves the present content alone.
    Model.BreakUpSeriesesWithMultipleImages = BreakUpSeriesesWithMultipleImages;
    if (Model.SetXml(
            xml, [this](void* sender, TRQError& error) { HandleErrorMessage(sender, error); }, this))
        for (int i = 0; i < static_cast<int>(Model.Patients.size()); ++i)
            AddPatientRow(i);
}

// Works like SetXml on a tree that is already parsed; an invalid tree just empties the browser.
void TDcmDirBrowser::SetXmlTree(const CSafePtr<CXmlTreeNode>& tree)
{
    StopLoading();
    ClearGui();
    if (!tree.IsValid())
        return;
    Model.BreakUpSeriesesWithMultipleImages = BreakUpSeriesesWithMultipleImages;
    if (Model.SetXmlTree(
            tree, [this](void* sender, TRQError& error) { HandleErrorMessage(sender, error); }, this))
        for (int i = 0; i < static_cast<int>(Model.Patients.size()); ++i)
            AddPatientRow(i);
}

// Works like SetXml on DICOMDIR records; a null pointer just empties the browser.
void TDcmDirBrowser::SetDicomDirRecords(const TDicomDirRecordsPtr& records)
{
    StopLoading();
    ClearGui();
    if (!records)
        return;
    Model.BreakUpSeriesesWithMultipleImages = BreakUpSeriesesWithMultipleImages;
    if (Model.SetDicomDirRecords(
            records, [this](void* sender, TRQError& error) { HandleErrorMessage(sender, error); }, this))
        for (int i = 0; i < static_cast<int>(Model.Patients.size()); ++i)
            AddPatientRow(i);
}

// Adds to the present content, without clearing it or stopping a running load. The new row is for
// the last patient of the model, which keeps row and patient numbers equal. On failure no row is
// added.
bool TDcmDirBrowser::AddPatient(const std::string& xml)
{
    Model.BreakUpSeriesesWithMultipleImages = BreakUpSeriesesWithMultipleImages;
    if (!Model.AddPatient(
            xml, [this](void* sender, TRQError& error) { HandleErrorMessage(sender, error); }, this))
        return false;
    AddPatientRow(static_cast<int>(Model.Patients.size()) - 1);
    return true;
}

// Loading stops before the model is cleared, so the owner is told while the entries still exist.
// Setting the remembered indices to -1 makes the next selected row count as a change, even if it
// has the same number as before.
void TDcmDirBrowser::ClearGui()
{
    StopLoading();
    Model.Clear();
    Frame->ClearLists();
    LastPatientIndex = LastStudyIndex = -1;
}

// Rows must be added in model order, as row i stands for patient i everywhere else.
void TDcmDirBrowser::AddPatientRow(int patient)
{
    const TDcmDirPatientRow row = Model.GetPatientRow(patient);
    auto* item = new QTreeWidgetItem(Frame->CheckListViewPat, {ToQString(row.Name), ToQString(row.Id)});
    item->setIcon(0, DcmDirStateIcon(2));
    // The state is kept beside the icon, because an icon cannot be compared. The update methods
    // redraw only when this number differs, and GetPatientRowState reads it.
    item->setData(0, Qt::UserRole, 2);
}

void TDcmDirBrowser::UpdatePatientCheckBoxes()
{
    for (int i = 0; i < Frame->CheckListViewPat->topLevelItemCount(); ++i)
        UpdatePatientCheckListBox(i);
}

// Accepts -1, which UpdateCheckStatusesInGui passes when no patient is selected: Qt then finds no
// item and nothing happens.
void TDcmDirBrowser::UpdatePatientCheckListBox(int patient)
{
    QTreeWidgetItem* item = Frame->CheckListViewPat->topLevelItem(patient);
    if (!item || patient >= static_cast<int>(Model.Patients.size()))
        return;
    const int state = Model.GetPatientState(patient);
    if (item->data(0, Qt::UserRole).toInt() != state) {
        item->setIcon(0, DcmDirStateIcon(state));
        item->setData(0, Qt::UserRole, state);
    }
}

// Answers the state last drawn, not the model's; -1 when there is no such row.
int TDcmDirBrowser::GetPatientRowState(int row) const
{
    QTreeWidgetItem* item = Frame->CheckListViewPat->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

int TDcmDirBrowser::GetStudyRowState(int row) const
{
    QTreeWidgetItem* item = Frame->CheckListViewStu->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Reads the selected rows, -1 for none, and answers whether they differ from those of the previous
// call. Asking uses the change up: with patient 1 newly selected the first call answers true and
// the next one false. Whoever gets true must therefore refresh the contents at once.
bool TDcmDirBrowser::GetActiveIndices(int& patient, int& study)
{
    auto selectedRow = [](QTreeWidget* list) {
        const QList<QTreeWidgetItem*> items = list->selectedItems();
        return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
    };
    patient = selectedRow(Frame->CheckListViewPat);
    study = selectedRow(Frame->CheckListViewStu);
    const bool changed = patient != LastPatientIndex || study != LastStudyIndex;
    LastPatientIndex = patient;
    LastStudyIndex = study;
    return changed;
}

// With no patient the lists stay as they are, though loading has been stopped. The study rows are
// rebuilt here, which also drops the study selection.
void TDcmDirBrowser::UpdateGUIContentsPatient(int patient)
{
    StopLoading();
    if (patient < 0)
        return;
    Frame->CheckListViewStu->clear();
    Model.FillStudyRows(patient);
    for (int i = 0; i < static_cast<int>(Model.StudyRows.size()); ++i) {
        const TDcmDirStudyRow row = Model.GetStudyRow(i);
        auto* item = new QTreeWidgetItem(Frame->CheckListViewStu, {ToQString(row.Modalities), ToQString(row.Date), ToQString(row.Time),
                                                                   ToQString(row.Description), ToQString(row.Physician)});
        // The empty box is only a start value. The mouse handler calls UpdateCheckStatusesInGui
        // right after this method, which draws the real states.
        item->setIcon(0, DcmDirStateIcon(2));
        item->setData(0, Qt::UserRole, 2);
    }
    FillImageList();
}

// Leaves the study rows alone, so the row just clicked stays selected, and changes only the series
// shown in the slots.
void TDcmDirBrowser::UpdateGUIContentsStudy(int patient, int study)
{
    StopLoading();
    if (patient < 0)
        return;
    Model.FillShownSeries(patient, study);
    FillImageList();
}

// Makes one slot for each shown series, in the same order. InsertLoadedImage and OnImageSlotClick
// depend on slot i belonging to ShownSeries[i].
void TDcmDirBrowser::FillImageList()
{
    TRQImageSlotList* slotList = Frame->ImageSlotList;
    slotList->Clear();
    // The owner starts reading the images before the slots are built: its
    // thumbnails reach InsertLoadedImage through the event loop, so none
    // arrives before the slots below exist.
    const TDirItemList records = Model.GetSlotImageItems();
    if (!records.empty() && OnStartLoadingImages)
        OnStartLoadingImages(this, records);
    // Two pixels less than the viewport and never below 20: a viewport 150 high gives 148, one 15
    // high gives 20. The resize branch of eventFilter uses the same formula.
    const int height = std::max(20, Frame->ImageScrollBox->viewport()->height() - 2);
    slotList->resize(slotList->width(), height);
    for (std::size_t i = 0; i < Model.ShownSeries.size(); ++i) {
        const int slot = slotList->AddSlot(1, 1);
        if (slot < 0)
            continue;
        // Stands until InsertLoadedImage clears it or replaces it with the failure text.
        slotList->SetMessage(slot, Translate("Loading image file"));
        if (Model.ShownSeries[i]->Archived)
            slotList->SetMarked(slot, true);
    }
    // The empty slots show at once, before the first image is read.
    slotList->repaint();
}

// Copies the model's states to the selected patient's row, the study rows and the slots. Other
// patients' rows are left to UpdatePatientCheckBoxes. It also records the present selection
// through GetActiveIndices, so it has to come after the contents were refreshed; called earlier,
// it would swallow the change.
void TDcmDirBrowser::UpdateCheckStatusesInGui()
{
    int patient = -1, study = -1;
    GetActiveIndices(patient, study);
    UpdatePatientCheckListBox(patient);
    for (int i = 0; i < Frame->CheckListViewStu->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = Frame->CheckListViewStu->topLevelItem(i);
        const int state = Model.GetStudyState(i);
        if (item->data(0, Qt::UserRole).toInt() != state) {
            item->setIcon(0, DcmDirStateIcon(state));
            item->setData(0, Qt::UserRole, state);
        }
    }
    TRQImageSlotList* slotList = Frame->ImageSlotList;
    for (int i = 0; i < slotList->GetSlotCount(); ++i)
        slotList->SetSelected(i, Model.IsSlotSelected(i));
}

// Selects first and toggles second, so that a click on the box of another patient shows that
// patient's studies before their states change.
void TDcmDirBrowser::OnPatientMouseDown(int x, int y)
{
    QTreeWidget* list = Frame->CheckListViewPat;
    QTreeWidgetItem* item = list->itemAt(x, y);
    if (!item)
        return;
    const int row = list->indexOfTopLevelItem(item);
    // The event filter eats the press, so Qt does not select the row itself.
    if (!item->isSelected() || list->currentItem() != item)
        list->setCurrentItem(item);
    int patient = -1, study = -1;
    // Example: patient 0 and study 2 are selected and patient 1 is clicked. The answer is true,
    // the study list is rebuilt without a selection, and the update after it records patient 1 and
    // study -1.
    if (GetActiveIndices(patient, study)) {
        UpdateGUIContentsPatient(patient);
        UpdateCheckStatusesInGui();
    }
    // Only the icon's width at the left toggles; a click further right just selects the row.
    if (x < kStateImageWidth) {
        Model.TogglePatient(row);
        UpdateCheckStatusesInGui();
    }
}

// Like OnPatientMouseDown, but a new selection refills the slots only.
void TDcmDirBrowser::OnStudyMouseDown(int x, int y)
{
    QTreeWidget* list = Frame->CheckListViewStu;
    QTreeWidgetItem* item = list->itemAt(x, y);
    if (!item)
        return;
    const int row = list->indexOfTopLevelItem(item);
    if (!item->isSelected() || list->currentItem() != item)
        list->setCurrentItem(item);
    int patient = -1, study = -1;
    if (GetActiveIndices(patient, study)) {
        UpdateGUIContentsStudy(patient, study);
        UpdateCheckStatusesInGui();
    }
    // The study rows belong to the selected patient, so without a valid one nothing is toggled.
    if (x < kStateImageWidth && patient >= 0 && patient < static_cast<int>(Model.Patients.size())) {
        Model.ToggleStudy(row);
        UpdateCheckStatusesInGui();
    }
}

// The slots are set from the model even when the number is out of range.
void TDcmDirBrowser::OnImageSlotClick(int slot)
{
    if (slot >= 0 && slot < Frame->ImageSlotList->GetSlotCount())
        Model.ToggleSlot(slot);
    UpdateCheckStatusesInGui();
}

// Needs both updates: the first redraws every patient row, the second the studies and slots now on
// show.
void TDcmDirBrowser::OnSelectAllPatients(bool checked)
{
    Model.SetAllPatients(checked);
    UpdatePatientCheckBoxes();
    UpdateCheckStatusesInGui();
}

// Answering true eats the event, so the list never handles it. This replaces Qt's own mouse and
// keyboard handling of the two lists.
bool TDcmDirBrowser::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* pat = Frame->CheckListViewPat;
    QTreeWidget* stu = Frame->CheckListViewStu;
    QTreeWidget* list = watched == pat->viewport() || watched == pat   ? pat
                        : watched == stu->viewport() || watched == stu ? stu
                                                                       : nullptr;
    // The strip follows the new viewport height. Answering false lets the scroll area handle the
    // resize as well.
    if (watched == Frame->ImageScrollBox->viewport() && event->type() == QEvent::Resize) {
        TRQImageSlotList* slotList = Frame->ImageSlotList;
        slotList->resize(slotList->width(), std::max(20, Frame->ImageScrollBox->viewport()->height() - 2));
        slotList->LayoutPanel();
        return false;
    }
    if (!list)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double click counts as a second press, so two quick clicks on a box toggle it twice and
    // leave it as it was.
    case QEvent::MouseButtonDblClick: {
        // Only presses on the viewport are used, because the item lookup expects positions in
        // viewport coordinates.
        if (watched == list)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton) {
            // A press on a list without the focus always refreshes.
            if (!list->hasFocus()) {
                // Forgetting the index makes GetActiveIndices report a change even for the same
                // row. With patient 0 still selected and the focus in the study list, a click on
                // patient 0 compares 0 with -1 and shows all of that patient's series again.
                if (list == pat)
                    LastPatientIndex = -1;
                else
                    LastStudyIndex = -1;
            }
            if (list == pat)
                OnPatientMouseDown(pos.x(), pos.y());
            else
                OnStudyMouseDown(pos.x(), pos.y());
            // Set after the handler ran; set earlier, it would make the focus test above fail to
            // notice a list that was just entered.
            list->setFocus();
            return true;
        }
        list->setFocus();
        // The menu acts on all patients, so the right button changes no selection.
        if (list == pat && mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonPress)
            Frame->PopupMenu->popup(mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        // The lists change only through the presses above.
        return watched != list;
    case QEvent::KeyPress:
        // The lists do not move by keyboard.
        return true;
    // The right press has already opened the patients' menu, so the context menu event that comes
    // with it is dropped.
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Appends to the caller's list without clearing it.
void TDcmDirBrowser::GetActiveModalities(std::vector<std::string>& list) const
{
    for (const std::string& modality : Model.GetActiveModalities())
        list.push_back(modality);
}

// False means only that there is no such slot, for instance after the strip was refilled with
// fewer series. An empty image counts as delivered: the slot shows the failure text and the answer
// is true.
bool TDcmDirBrowser::InsertLoadedImage(const CSafePtr<CImage>& image, int slot)
{
    TRQImageSlotList* slotList = Frame->ImageSlotList;
    if (slot < 0 || slot >= slotList->GetSlotCount())
        return false;
    if (!image.Get()) {
        slotList->SetMessage(slot, Translate("Couldn't read file"));
        return true;
    }
    // Done before the slot gets the image, so that it is shown the right way round from the start.
    ApplyStoredImageOrientation(image);
    // SetImage gets a variable of its own, so the message and the date below go to the slot that
    // was asked for.
    int index = slot;
    slotList->SetImage(index, image);
    slotList->SetMessage(slot, "");
    std::string date;
    if (DcmDirImageDateOfImage(image->info.Get(), date) && !date.empty())
        slotList->SetInfoText(slot, date);
    return true;
}

// Sets the slot's colour mode before the image goes in; any mode but colour counts as grey.
bool TDcmDirBrowser::InsertLoadedImage(const CSafePtr<CImage>& image, int slot, int mode)
{
    TRQImageSlotList* slotList = Frame->ImageSlotList;
    if (slot >= 0 && slot < slotList->GetSlotCount())
        slotList->SetSlotColorMode(slot, mode == rqscmColor ? rqscmColor : rqscmGrayscale);
    const bool result = InsertLoadedImage(image, slot);
    // Lets the new picture be painted between two images. Other events run here too, clicks
    // included, so the slots may have been refilled when this returns, and the caller must not
    // rely on the earlier slot numbers.
    QCoreApplication::processEvents();
    return result;
}

// The height of the image strip. While the strip is not visible its height says nothing yet, so
// the value last set is answered.
int TDcmDirBrowser::GetHorzSplitterPos() const
{
    return Frame->PanelBottom->isVisible() ? Frame->PanelBottom->height() : HorzPos;
}

void TDcmDirBrowser::SetHorzSplitterPos(int value)
{
    HorzPos = std::max(50, value);
    // Before the first layout the splitter may be lower than the wanted strip. The sum is raised
    // to leave the lists a positive share: height 30 and value 200 give 300, split into 97 and 200
    // with the handle of 3. QSplitter then scales the sizes to its real height.
    const int total = std::max(Frame->SplitterHorz->height(), HorzPos + 100);
    Frame->SplitterHorz->setSizes({total - HorzPos - Frame->SplitterHorz->handleWidth(), HorzPos});
}

int TDcmDirBrowser::GetVertSplitterPos() const
{
    return Frame->PanelPatients->isVisible() ? Frame->PanelPatients->width() : VertPos;
}

// Same calculation for the width of the patient panel, which is the first part here: a value of 20
// becomes 50.
void TDcmDirBrowser::SetVertSplitterPos(int value)
{
    VertPos = std::max(50, value);
    const int total = std::max(Frame->SplitterVert->width(), VertPos + 100);
    Frame->SplitterVert->setSizes({VertPos, total - VertPos - Frame->SplitterVert->handleWidth()});
}

int TDcmDirBrowser::GetColorMode() const { return Frame->ImageSlotList->ColorMode; }
void TDcmDirBrowser::SetColorMode(int mode)
{
    Frame->ImageSlotList->ColorMode = mode == rqscmColor ? rqscmColor : rqscmGrayscale;
}

// Answers 0 for a column that does not exist, while the setter ignores such a column.
int TDcmDirBrowser::GetPatColumnWidth(int column) const
{
    return column >= 0 && column < kPatColumnCount ? Frame->CheckListViewPat->columnWidth(column) : 0;
}

void TDcmDirBrowser::SetPatColumnWidth(int column, int width)
{
    if (column >= 0 && column < Frame->CheckListViewPat->columnCount())
        Frame->CheckListViewPat->setColumnWidth(column, width);
}

int TDcmDirBrowser::GetStudyColumnWidth(int column) const
{
    return column >= 0 && column < kStudyColumnCount ? Frame->CheckListViewStu->columnWidth(column) : 0;
}

void TDcmDirBrowser::SetStudyColumnWidth(int column, int width)
{
    if (column >= 0 && column < Frame->CheckListViewStu->columnCount())
        Frame->CheckListViewStu->setColumnWidth(column, width);
}

// Empty for a column number out of range.
std::string TDcmDirBrowser::GetPatColumnName(int column)
{
    return column >= 0 && column < kPatColumnCount ? kPatColumnNames[column] : "";
}

std::string TDcmDirBrowser::GetStudyColumnName(int column)
{
    return column >= 0 && column < kStudyColumnCount ? kStudyColumnNames[column] : "";
}

int TDcmDirBrowser::GetSlotCount() const { return Frame->ImageSlotList->GetSlotCount(); }

bool TDcmDirBrowser::IsSlotSelected(int slot) const
{
    return slot >= 0 && slot < GetSlotCount() && Frame->ImageSlotList->GetSelected(slot);
}

// The range test comes first, so Slot is not asked for a number that does not exist.
bool TDcmDirBrowser::SlotHasImage(int slot) const
{
    return slot >= 0 && slot < GetSlotCount() && !Frame->ImageSlotList->Slot(slot)->IsEmpty();
}

// An empty text can mean that there is no such slot or that its image has been loaded;
// SlotHasImage tells the two apart.
std::string TDcmDirBrowser::GetSlotMessage(int slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? Frame->ImageSlotList->Slot(slot)->GetMessage() : std::string();
}

std::string TDcmDirBrowser::GetSlotInfoText(int slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? Frame->ImageSlotList->Slot(slot)->GetInfoText() : std::string();
}
