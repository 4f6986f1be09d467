/*
 * Runs the template editor as a modal dialog and keeps its XML, name and settings between runs.
 * Execute builds a form, fills it, waits for it to end and takes the edited template over if the
 * result is Accepted. Inside the form the actions work on the template's active slot, and each
 * reported change of activity leads to UpdateSlotActivity, which sets buttons, title and tooth map
 * from that slot. Saving is left to the owner's callback, and its answer goes into the Saved and
 * Changed flags, which decide whether closing asks a question.
 */
#include "fullmouth/qt/TemplateEditor.h"

#include "controls/qt/QtText.h"
#include "fullmouth/qt/StatusViewToothMap.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QMenu>
#include <QVBoxLayout>

#include "documents/DocumentMessages.h"
#include "fullmouth/TemplateEditorRules.h"
#include "settings/Translator.h"

namespace {


// One row describes one action. The name is its key in Actions and its object name; the category
// tells UpdateSlotActivity whether the action needs an active slot; caption and hint are
// translated when the action is built.
struct ActionRow {
    const char* name;
    const char* category;
    const char* caption;
    const char* hint;
};

// The names must match the strings used with Actions[...] further down, since looking up a missing
// key there would add a null action instead of failing.
const ActionRow kActions[] = {
    {"ActionRotateLeft", "SlotEditOps", "ActionRotateLeft", "Rotate left"},
    {"ActionRotateRight", "SlotEditOps", "ActionRotateRight", "Rotate right"},
    {"ActionFlipHorizontally", "SlotEditOps", "ActionFlipHorizontally", "Flip horizontally"},
    {"ActionFlipVertically", "SlotEditOps", "ActionFlipVertically", "Flip vertically"},
    {"ActionDelete", "SlotEditOps", "ActionDelete", "Delete slot"},
    {"ActionSetToIntra", "SlotEditOps", "ActionSetToIntra", "Set slot type to intra"},
    {"ActionSetToCephalo", "SlotEditOps", "ActionSetToCephalo", "Set slot type to cephalometric"},
    {"ActionSetToPanoramic", "SlotEditOps", "ActionSetToPanoramic", "Set slot type to panorama"},
    {"ActionSetToUndefined", "SlotEditOps", "ActionSetToUndefined", "Set slot type to undefined"},
    {"ActionSetToPhoto", "SlotEditOps", "ActionSetToPhoto", "Set slot type to photograph"},
    {"ActionNewUndefinedSlot", "NewSlotOps", "Add slot (undefined)", "Add slot (undefined)"},
    {"ActionNewIntraSlot", "NewSlotOps", "Add slot (intra)", "Add slot (intra)"},
    {"ActionNewPanoramaSlot", "NewSlotOps", "Add slot (panorama)", "Add slot (panorama)"},
    {"ActionNewCephaloSlot", "NewSlotOps", "Add slot (cephalo)", "Add slot (cephalo)"},
    {"ActionNewPhotoSlot", "NewSlotOps", "Add slot (photo)", "Add slot (photo)"},
    {"ActionLockAspectRatio", "SlotEditOps", "Lock aspect ratio", "Lock aspect ratio"},
    {"ActionSave", "AlwaysActive", "Save Template", "Save Template"},
    {"ActionClose", "AlwaysActive", "Close template editor", "Close template editor"},
};

// The action of a slot type and the type of a "set to" action.
const char* SetToActionOf(int type)
{
    switch (type) {
    case stIntraoral:
        return "ActionSetToIntra";
    case stPanoramic:
        return "ActionSetToPanoramic";
    case stCephalometric:
        return "ActionSetToCephalo";
    case stPhotographic:
        return "ActionSetToPhoto";
    // stUndefined and every value without a case of its own share this button, so the caller
    // always gets a name from the table.
    default:
        return "ActionSetToUndefined";
    }
}

}  // namespace

// ---- form ----

TRQTemplateEditorForm::TRQTemplateEditorForm(TRQToothMapFactory toothMaps, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(TranslatedText("Template editor"));
    resize(903, 638);
    setMinimumSize(449, 350);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tool bars live in a main window of their own inside the dialog.
    auto* host = new QMainWindow(this);
    // A QMainWindow is a top-level window by default, even with a parent; this flag makes it an
    // ordinary child that the layout can hold.
    host->setWindowFlags(Qt::Widget);
    layout->addWidget(host, 1);
    StatusBar = new QStatusBar(this);
    layout->addWidget(StatusBar);

    ScrollBox = new QScrollArea(host);
    // The scroll area must not size the template, because ResizeTemplate does that by its own
    // rule.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    host->setCentralWidget(ScrollBox);
    TemplateControl = new TRQTemplate();
    TemplateControl->RestrictSlotMinSize = true;
    TemplateControl->setGeometry(0, 0, 1600, 1000);
    // The scroll area takes ownership, so the template is deleted with the child widgets and not
    // by this form's code.
    ScrollBox->setWidget(TemplateControl);
    // The viewport is watched rather than the dialog, since its size is what the template is
    // fitted to.
    ScrollBox->viewport()->installEventFilter(this);
    TemplateControl->OnSlotActivityChange = [this](TRQTemplate*) { UpdateSlotActivity(); };
    TemplateControl->OnTemplateEdit = [this](TRQTemplate*) { Changed = true; };
    const QColor background(58, 110, 165);
    TemplateControl->SetBackGroundColor(background);
    TemplateControl->DefaultSlotBackGroundColor = palette().color(QPalette::Button);
    TemplateControl->DefaultSlotColor = QColor(255, 255, 0);
    TemplateControl->SetGridColor(QColor(90, 142, 197));
    TemplateControl->SetOrigoColor(Qt::cyan);
    TemplateControl->SetShowSlotTitle(true);

    // Must come before the tool bars are filled, as Actions is empty until then.
    BuildActions();
    TBEditTools = host->addToolBar(TranslatedText("Edit tools"));
    TBEditTools->setObjectName("TBEditTools");
    TBEditTools->addAction(Actions["ActionClose"]);
    tbShowGrid = TBEditTools->addAction(TranslatedText("Toggle grid"));
    tbShowGrid->setObjectName("tbShowGrid");
    tbShowGrid->setCheckable(true);
    tbShowGrid->setToolTip(TranslatedText("Toggle grid"));
    connect(tbShowGrid, &QAction::toggled, this, [this](bool on) { TemplateControl->SetShowGrid(on); });
    TBEditTools->addAction(Actions["ActionSave"]);
    auto* newSlot = new QToolButton(TBEditTools);
    newSlot->setDefaultAction(Actions["ActionNewIntraSlot"]);
    newSlot->setPopupMode(QToolButton::MenuButtonPopup);
    auto* newMenu = new QMenu(newSlot);
    for (const char* name : {"ActionNewIntraSlot", "ActionNewPanoramaSlot", "ActionNewCephaloSlot", "ActionNewPhotoSlot",
                             "ActionNewUndefinedSlot"}) {
        newMenu->addAction(Actions[name]);
    }
    newSlot->setMenu(newMenu);
    TBEditTools->addWidget(newSlot);
    TBEditTools->addAction(Actions["ActionRotateLeft"]);
    TBEditTools->addAction(Actions["ActionRotateRight"]);
    TBEditTools->addAction(Actions["ActionDelete"]);

    host->addToolBarBreak();
    TBSlotTypes = host->addToolBar(TranslatedText("Slot types"));
    TBSlotTypes->setObjectName("TBSlotTypes");
    // An action group is exclusive by default, so a click on one type releases the former one.
    auto* types = new QActionGroup(this);
    for (const char* name :
         {"ActionSetToIntra", "ActionSetToCephalo", "ActionSetToPanoramic", "ActionSetToPhoto", "ActionSetToUndefined"}) {
        Actions[name]->setCheckable(true);
        types->addAction(Actions[name]);
        TBSlotTypes->addAction(Actions[name]);
    }
    // The bar is taken by reference, so the lambda fills the member named by the caller. Adding
    // the content to the layout gives it its parent.
    auto labelled = [host](const QString& title, QWidget* content, QToolBar*& bar, const char* objectName) {
        bar = host->addToolBar(title);
        bar->setObjectName(objectName);
        auto* box = new QWidget(bar);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(2, 0, 2, 0);
        column->addWidget(new QLabel(title, box));
        column->addWidget(content);
        bar->addWidget(box);
    };
    EditTemplateName = new QLineEdit(TranslatedText("Unnamed"));
    EditTemplateName->setFrame(false);
    labelled(TranslatedText("Template name"), EditTemplateName, TBTemplateName, "TBTemplateName");
    // textChanged also fires for setText, so SetTemplateName counts as a change too. Execute
    // therefore clears the flag after it has filled in the name.
    connect(EditTemplateName, &QLineEdit::textChanged, this, [this]() { Changed = true; });
    EditSlotTitle = new QLineEdit();
    EditSlotTitle->setFrame(false);
    EditSlotTitle->setEnabled(false);
    labelled(TranslatedText("Slot title"), EditSlotTitle, TBSlotTitle, "TBSlotTitle");
    // textEdited fires for typing only. When UpdateSlotActivity puts another slot's title into the
    // field, nothing is written back to a slot.
    connect(EditSlotTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (TRQTemplateSlot* slot = TemplateControl->GetActiveSlot()) {
            slot->SetSlotTitle(text.toStdString());
        }
        Changed = true;
    });
    auto* mapBox = new QWidget();
    auto* mapRow = new QHBoxLayout(mapBox);
    mapRow->setContentsMargins(0, 0, 0, 0);
    RadioButtonAdult = new QRadioButton(TranslatedText("Adult"), mapBox);
    RadioButtonChild = new QRadioButton(TranslatedText("Child"), mapBox);
    RadioButtonAdult->setChecked(true);
    RadioButtonAdult->setEnabled(false);
    RadioButtonChild->setEnabled(false);
    mapRow->addWidget(RadioButtonAdult);
    mapRow->addWidget(RadioButtonChild);
    labelled(TranslatedText("Toothmap type"), mapBox, TBToothMapType, "TBToothMapType");
    // clicked does not fire for setChecked, so the buttons can follow the map's type in
    // OnMapTypeChanged without calling SetMapType again.
    connect(RadioButtonAdult, &QRadioButton::clicked, this, [this]() { SetMapType(0); });
    connect(RadioButtonChild, &QRadioButton::clicked, this, [this]() { SetMapType(1); });

    // Both an empty factory and one that returns null are allowed; the editor then works without a
    // tooth map, and later uses of StatusView test for it.
    if (toothMaps) {
        StatusView = toothMaps();
    }
    if (StatusView) {
        StatusView->OnToothClicked = [this](int tooth, bool left) {
            TRQTemplateSlot* slot = TemplateControl->GetActiveSlot();
            // Only a left press on a numbered tooth counts, and only with an active slot to
            // receive it.
            if (!left || tooth == 0 || !slot) {
                return;
            }
            // The new state is the opposite of what the map shows and goes to both sides: an
            // unchecked tooth 11 becomes checked on the map and selected in the slot.
            const bool value = !StatusView->GetChecked(tooth);
            StatusView->SetChecked(tooth, value);
            slot->SetToothSelected(tooth, value);
        };
        // The map already has the new type here, so only the radio buttons, the type for later
        // slots and the existing slots are brought after it.
        StatusView->OnMapTypeChanged = [this](int type) {
            (type == 1 ? RadioButtonChild : RadioButtonAdult)->setChecked(true);
            ToothMapType = type;
            TemplateControl->SetChildSlotToothMapTypes(type);
        };
    }
    // These calls reach the radio buttons, the actions and the tooth map, so they come last, when
    // all of those exist.
    SetMapType(0);
    UpdateSlotActivity();
    ResizeTemplate();
}

TRQTemplateEditorForm::~TRQTemplateEditorForm()
{
    // The template goes after this form's members: it reports to nobody.
    TemplateControl->OnSlotActivityChange = nullptr;
    TemplateControl->OnTemplateEdit = nullptr;
    ScrollBox->viewport()->removeEventFilter(this);
}

void TRQTemplateEditorForm::BuildActions()
{
    for (const ActionRow& row : kActions) {
        auto* action = new QAction(TranslatedText(row.caption), this);
        action->setObjectName(row.name);
        action->setToolTip(TranslatedText(row.hint));
        // The tool bars show the hint where the pictures would be.
        action->setIconText(TranslatedText(row.hint));
        action->setStatusTip(TranslatedText(row.hint));
        Actions[row.name] = action;
        Categories[row.name] = row.category;
    }
    auto on = [this](const char* name, std::function<void()> work) {
        connect(Actions[name], &QAction::triggered, this, [work]() { work(); });
    };
    // The active slot is looked up when an action is triggered, not when it is connected, so an
    // action works on the slot selected at that moment.
    auto active = [this]() { return TemplateControl->GetActiveSlot(); };
    on("ActionRotateLeft", [active]() {
        if (TRQTemplateSlot* slot = active())
            slot->RotateLeft();
    });
    on("ActionRotateRight", [active]() {
        if (TRQTemplateSlot* slot = active())
            slot->RotateRight();
    });
    on("ActionFlipHorizontally", [active]() {
        if (TRQTemplateSlot* slot = active())
            slot->FlipHorizontal();
    });
    on("ActionFlipVertically", [active]() {
        if (TRQTemplateSlot* slot = active())
            slot->FlipVertical();
    });
    on("ActionDelete", [this]() { TemplateControl->DeleteActiveSlot(); });
    on("ActionSetToIntra", [this]() { SetSlotType(stIntraoral); });
    on("ActionSetToPanoramic", [this]() { SetSlotType(stPanoramic); });
    on("ActionSetToCephalo", [this]() { SetSlotType(stCephalometric); });
    on("ActionSetToPhoto", [this]() { SetSlotType(stPhotographic); });
    on("ActionSetToUndefined", [this]() { SetSlotType(stUndefined); });
    on("ActionNewIntraSlot", [this]() { NewSlot(stIntraoral); });
    on("ActionNewPanoramaSlot", [this]() { NewSlot(stPanoramic); });
    on("ActionNewCephaloSlot", [this]() { NewSlot(stCephalometric); });
    on("ActionNewPhotoSlot", [this]() { NewSlot(stPhotographic); });
    on("ActionNewUndefinedSlot", [this]() { NewSlot(stUndefined); });
    Actions["ActionLockAspectRatio"]->setCheckable(true);
    on("ActionLockAspectRatio", [this, active]() {
        if (TRQTemplateSlot* slot = active()) {
            // The click has already flipped the check mark. The slot's flag is the one that
            // counts, so the mark is set again from what the slot holds afterwards.
            slot->SetKeepAspectRatio(!slot->GetKeepAspectRatio());
            Actions["ActionLockAspectRatio"]->setChecked(slot->GetKeepAspectRatio());
        }
    });
    on("ActionSave", [this]() { SaveTemplate(); });
    // close() reaches QDialog's close handler, which rejects the dialog and so ends in done, where
    // the question about saving is asked.
    on("ActionClose", [this]() { close(); });
}

QAction* TRQTemplateEditorForm::Action(const std::string& name) const
{
    // find is used because a lookup by [] would add an entry for an unknown name; such a name
    // gives null.
    const auto it = Actions.find(name);
    return it == Actions.end() ? nullptr : it->second;
}

// Brings the controls into line with the active slot. It runs on activity changes in the template
// and also after a type change or a switch of the tooth map setting.
void TRQTemplateEditorForm::UpdateSlotActivity()
{
    for (auto& [name, action] : Actions) {
        // All marks are cleared first, so that marks of the former slot do not stay. Signals are
        // blocked because this only shows a state and must not set off work connected to the
        // actions.
        QSignalBlocker block(action);
        action->setChecked(false);
    }
    TRQTemplateSlot* slot = TemplateControl->GetActiveSlot();
    if (!slot) {
        QSignalBlocker block(EditSlotTitle);
        EditSlotTitle->setEnabled(false);
        EditSlotTitle->clear();
        ShowToothMap(false);
        for (auto& [name, action] : Actions) {
            if (Categories[name] == "SlotEditOps") {
                action->setEnabled(false);
            } else if (Categories[name] == "NewSlotOps") {
                action->setEnabled(true);
            }
        }
        return;
    }
    for (auto& [name, action] : Actions) {
        action->setEnabled(true);
    }
    {
        QSignalBlocker block(EditSlotTitle);
        EditSlotTitle->setEnabled(true);
        EditSlotTitle->setText(QString::fromStdString(slot->GetSlotTitle()));
    }
    {
        // The slot type picks the one type button to be checked.
        QAction* type = Actions[SetToActionOf(slot->GetSlotType())];
        QSignalBlocker block(type);
        type->setChecked(true);
    }
    // Only an intraoral slot has the tooth map shown.
    ShowToothMap(slot->GetSlotType() == stIntraoral);
    CopySlotTeeth();
    QSignalBlocker block(Actions["ActionLockAspectRatio"]);
    Actions["ActionLockAspectRatio"]->setChecked(slot->GetKeepAspectRatio());
}

void TRQTemplateEditorForm::SetSlotType(TRQSlotType type)
{
    TRQTemplateSlot* slot = TemplateControl->GetActiveSlot();
    if (!slot) {
        return;
    }
    slot->SetSlotType(type);
    // The controls are refreshed before the resize, so they show the new type even if the default
    // size cannot be applied.
    UpdateSlotActivity();
    try {
        slot->SetRelativeRect(DefaultSizedSlot(slot->GetRelativeRect(), slot->GetOrientation(), type));
    } catch (...) {
        // A slot that cannot take the default size keeps its own.
    }
}

void TRQTemplateEditorForm::NewSlot(TRQSlotType type)
{
    // AddSlot activates the slot and thereby refreshes the controls while the slot does not yet
    // have the editor's map type. ShowToothMap is called below to pass that type on to the map.
    TRQTemplateSlot* slot = TemplateControl->AddSlot(type);
    slot->SetToothMapType(ToothMapType);
    if (type == stIntraoral) {
        ShowToothMap(true);
    }
}

void TRQTemplateEditorForm::ShowToothMap(bool show)
{
    // The map shows only if it was asked for, is enabled and exists. The radio buttons follow the
    // same value, so without a map they stay disabled.
    const bool visible = show && ToothMapEnabled && StatusView;
    if (StatusView) {
        StatusView->SetVisible(visible);
        // The map takes the slot's type even when it is being hidden, so it is right when it next
        // appears.
        if (TRQTemplateSlot* slot = TemplateControl->GetActiveSlot()) {
            StatusView->SetMapType(slot->GetToothMapType());
        }
    }
    RadioButtonAdult->setEnabled(visible);
    RadioButtonChild->setEnabled(visible);
}

void TRQTemplateEditorForm::CopySlotTeeth()
{
    TRQTemplateSlot* slot = TemplateControl->GetActiveSlot();
    if (!StatusView || !slot) {
        return;
    }
    // Every number from 0 to 99 is written, the unselected ones as well, since otherwise teeth
    // checked for the former slot would stay checked.
    for (int tooth = 0; tooth <= 99; ++tooth) {
        StatusView->SetChecked(tooth, slot->GetToothSelected(tooth));
    }
    StatusView->SetMapType(slot->GetToothMapType());
}

// The type goes to three places: the field, for slots added later, the map, and the slots that
// exist now.
void TRQTemplateEditorForm::SetMapType(int type)
{
    ToothMapType = type;
    if (StatusView) {
        StatusView->SetMapType(type);
    }
    TemplateControl->SetChildSlotToothMapTypes(type);
}

void TRQTemplateEditorForm::SetToothMapEnabled(bool enabled)
{
    ToothMapEnabled = enabled;
    TBToothMapType->setVisible(enabled);
    // Refreshing decides anew whether the tooth map may show for the active slot.
    UpdateSlotActivity();
}

void TRQTemplateEditorForm::SetTemplateName(const std::string& name)
{
    EditTemplateName->setText(QString::fromStdString(name));
}

std::string TRQTemplateEditorForm::GetTemplateName() const { return EditTemplateName->text().toStdString(); }

void TRQTemplateEditorForm::SetSettingsPath(const std::string& path)
{
    SettingsPath = path;
    if (!SettingsPath.empty() && SettingsPath.back() != '\\') {
        SettingsPath += '\\';
    }
    if (StatusView) {
        StatusView->SetSettingsPath(SettingsPath + "StatusViewToothMap");
    }
}

void TRQTemplateEditorForm::LoadSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    // The grid stays off when there is no settings store or no path.
    bool grid = false;
    if (settings.Get() && !SettingsPath.empty()) {
        settings->ReadBool(SettingsPath, "GridVisible", grid, false);
    }
    tbShowGrid->setChecked(grid);
    // setChecked reports only a change, so a button already in the wanted state would leave the
    // template untold; the value is therefore also set directly.
    TemplateControl->SetShowGrid(grid);
}

void TRQTemplateEditorForm::SaveSettings()
{
    TRQIniWrapperPtr settings = GetIniWrapper(SaveSettingsTo);
    if (settings.Get() && !SettingsPath.empty()) {
        settings->WriteBool(SettingsPath, "GridVisible", TemplateControl->GetShowGrid());
    }
}

bool TRQTemplateEditorForm::SaveTemplate()
{
    // Starts as false, so a missing handler counts as a failed save.
    bool success = false;
    if (OnSaveClick) {
        OnSaveClick(this, success);
    }
    // Once a save has succeeded, Saved stays true; a later failure only leaves Changed as it was.
    // CloseQuery then asks about changes and not about a template never saved.
    Saved = Saved || success;
    Changed = Changed && !success;
    return success;
}

void TRQTemplateEditorForm::HandleErrorMessage(TRQError& error)
{
    if (OnError) {
        OnError(this, error);
    } else if (!error.ErrorMessage.Silent) {
        docmsg::Show(Translate(error.ErrorMessage.Message), docmsg::Error, docmsg::Ok);
    }
}

void TRQTemplateEditorForm::ResizeTemplate()
{
    int w = 0;
    int h = 0;
    EditorTemplateSize(ScrollBox->viewport()->width(), ScrollBox->viewport()->height(), w, h);
    // A size without area is ignored and the template keeps its geometry. A new size makes the
    // template place its slots again in its resizeEvent.
    if (w > 0 && h > 0) {
        TemplateControl->setGeometry(0, 0, w, h);
    }
}

bool TRQTemplateEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) {
        ResizeTemplate();
    }
    // The event is only observed and goes on to the base class, so the viewport still handles its
    // own resize.
    return QDialog::eventFilter(watched, event);
}

// Returns whether the dialog may close. No closes without saving, Yes closes after trying to save,
// and any other answer keeps the dialog open.
bool TRQTemplateEditorForm::CloseQuery()
{
    std::string question;
    // This is tested first, so a new template brings up the question even if nothing in it was
    // edited.
    if (!Saved) {
        question = Translate("Template has not been saved yet.") + "\n" +
                   Translate("Do you want to save it before closing?");
    } else if (Changed) {
        question = Translate("Template has been changed.") + "\n" + Translate("Do you want to save the changes?");
    } else {
        return true;
    }
    const int answer = docmsg::Show(question, docmsg::Confirmation, docmsg::Yes | docmsg::No | docmsg::Cancel);
    if (answer == docmsg::ResultNo) {
        return true;
    }
    if (answer != docmsg::ResultYes) {
        return false;
    }
    // A failed save does not keep the dialog open; the text is copied, the error is reported and
    // closing goes on.
    if (!SaveTemplate()) {
        // Nothing is lost: the template goes to the clipboard as text.
        QApplication::clipboard()->setText(QString::fromStdString(TemplateControl->GetXml()));
        TRQError error(Translate("Template was not succesfully saved.") + "\n" +
                           Translate("Template data has been copied to the clipboard in text format."),
                       2, "TRQTemplateEditorForm", "FormCloseQuery", std::string("Saved: ") + (Saved ? "1" : "0"),
                       false);
        HandleErrorMessage(error);
    }
    return true;
}

void TRQTemplateEditorForm::done(int result)
{
    // Accepted and code 3, which Abort uses, skip the question, and Closing keeps it from being
    // asked again once the end is settled. Returning without the base call leaves the dialog open
    // and its event loop running.
    if (result != QDialog::Accepted && result != 3 && !Closing) {
        if (!CloseQuery()) {
            return;
        }
    }
    Closing = true;
    QDialog::done(result);
}

void TRQTemplateEditorForm::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

// ---- editor ----

// The tooth map is the status view's unless the owner hands in another.
TRQTemplateEditor::TRQTemplateEditor() : ToothMaps(StatusViewToothMapFactory()) {}

// The form exists only while Execute runs; at other times the pointer is null and the delete does
// nothing.
TRQTemplateEditor::~TRQTemplateEditor() { delete EditorForm; }

bool TRQTemplateEditor::Execute(bool newTemplate)
{
    // A second call while the dialog is up, for example from one of its handlers, is refused and
    // leaves the running form alone.
    if (EditorForm) {
        return false;
    }
    bool result = false;
    try {
        EditorForm = new TRQTemplateEditorForm(ToothMaps);
        EditorForm->SetToothMapEnabled(ToothMapEnabled);
        EditorForm->OnError = [this](TRQTemplateEditorForm*, TRQError& error) { HandleErrorMessage(error); };
        EditorForm->SetSaveSettingsTo(SaveSettinsTo);
        EditorForm->SetSettingsPath(SettingsPath);
        // Needs the settings store and the path, so it follows the two calls that set them.
        EditorForm->LoadSettings();
        EditorForm->OnSaveClick = [this](TRQTemplateEditorForm*, bool& success) {
            if (OnSaveButtonClick) {
                OnSaveButtonClick(this, success);
            }
        };
        EditorForm->Template()->SetXml(Xml);
        EditorForm->SetTemplateName(TemplateName);
        // Both flags are set after the template and name are filled in, because that filling can
        // itself set Changed. A new template starts as not saved, an existing one as saved.
        EditorForm->SetSaved(!newTemplate);
        EditorForm->SetChanged(false);
        if (OnFormShown) {
            // The zero timer fires once exec runs its event loop, when the form is up. With the
            // form as context, the call is dropped if the form is deleted first.
            QTimer::singleShot(0, EditorForm, [this]() { OnFormShown(EditorForm); });
        }
        // Any other result leaves the stored XML and name as they are.
        if (EditorForm->exec() == QDialog::Accepted) {
            Xml = EditorForm->Template()->GetXml();
            TemplateName = EditorForm->GetTemplateName();
            result = true;
        }
        // The grid setting is kept whether or not the template was accepted.
        EditorForm->SaveSettings();
    } catch (...) {
        // An exception ends the run as not accepted, and the form is still deleted below.
        result = false;
    }
    delete EditorForm;
    EditorForm = nullptr;
    return result;
}

bool TRQTemplateEditor::Abort()
{
    if (EditorForm) {
        // Code 3 passes done without a question and is not Accepted, so Execute returns false.
        // With no dialog up, nothing happens and the answer is still true.
        EditorForm->done(3);
    }
    return true;
}

void TRQTemplateEditor::SetXml(const std::string& xml)
{
    Xml = xml;
    // The name is read from the XML, so it replaces a name set earlier. To use another name, call
    // SetTemplateName after this.
    SetTemplateName(GetTemplateName(xml));
}

std::string TRQTemplateEditor::GetXml()
{
    // While the dialog is up, its current state is copied into the stored values first, so the
    // caller gets edits that are not accepted yet.
    if (EditorForm) {
        Xml = EditorForm->Template()->GetXml();
        TemplateName = EditorForm->GetTemplateName();
    }
    // With no XML stored, an empty root element takes its place, so that there is an element to
    // put the name in.
    return SetTemplateNameIn(Xml.empty() ? "<full_mouth_series_template/>" : Xml, TemplateName);
}

std::string TRQTemplateEditor::GetTmplName() const
{
    // While the dialog is up, the text in its name field counts, not the stored name.
    return EditorForm ? EditorForm->GetTemplateName() : TemplateName;
}

void TRQTemplateEditor::SetTemplateName(const std::string& name)
{
    TemplateName = name;
    if (EditorForm) {
        EditorForm->SetTemplateName(name);
    }
}

std::string TRQTemplateEditor::GetTemplateName(const std::string& xml) { return GetTemplateNameOf(xml); }

void TRQTemplateEditor::SetSaveSettingsTo(TRQIniWrapperType type)
{
    SaveSettinsTo = type;
    if (EditorForm) {
        EditorForm->SetSaveSettingsTo(type);
    }
}

void TRQTemplateEditor::SetSettingsPath(const std::string& path)
{
    SettingsPath = path;
    // The path is stored as given; the form adds the closing backslash to its own copy.
    if (EditorForm) {
        EditorForm->SetSettingsPath(path);
    }
}

void TRQTemplateEditor::HandleErrorMessage(TRQError& error)
{
    // A handler receives silent errors too; the message box, used when there is no handler, leaves
    // them out.
    if (OnError) {
        OnError(this, error);
    } else if (!error.ErrorMessage.Silent) {
        docmsg::Show(Translate(error.ErrorMessage.Message), docmsg::Error, docmsg::Ok);
    }
}
