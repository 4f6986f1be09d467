/*
 * Shows the implant library in a modal window and keeps the widgets in step with a form model that
 * holds the state. Widget signals and the event filter turn user input into model calls, and the
 * model answers through TModel, which refreshes the form. Syncing marks the form's own writes to
 * tree and edits, so that they are not taken for user input. Tree items carry bare pointers to
 * model nodes, so the tree is synced after node changes and emptied before the model goes.
 * TQtOVGImplantDialog runs the form through THost, which creates it, shows it in a local event
 * loop and frees it.
 */
#include "overlay/qt/ImplantDialogQt.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QCollator>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "coretal/TranslationHook.h"

namespace {

// Captions are translated at the moment of the call. The form asks for them in its constructor,
// and THost::CreateForm builds a new form, so a changed language shows from the next form on.
QString T(const char* text) { return ToQString(TranslateByHook(text)); }

// Seconds of one monotonic clock, for the double-click release window.
double NowSeconds()
{
    static QElapsedTimer clock;
    // A default-constructed QElapsedTimer is not valid, so the first call starts it and returns
    // about 0. Only differences between two results mean anything, which is why DoubleClick and
    // MouseUp must both be given times from this function.
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1e9;
}

QFrame* MakePanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

// Layout margin that keeps the tree and the preview clear of the sunken frame drawn by MakePanel.
constexpr int kPanelBorder = 3;

}  // namespace

TOVGCompareText LocaleCompareTextIgnoringCase()
{
    // The locale is the default one at the time of this call and stays fixed for the returned
    // function. Copies of that function share this one collator through the shared_ptr.
    auto collator = std::make_shared<QCollator>(QLocale());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    // Some collator back ends cannot ignore letter case; then ASCII folding.
    if (collator->compare(QStringLiteral("Custom Implants"), QStringLiteral("CUSTOM IMPLANTS")) != 0)
        return CompareTextIgnoringAsciiCase;
    return [collator](const std::string& a, const std::string& b) { return collator->compare(ToQString(a), ToQString(b)); };
}

// ---- the form ----

class TOVGImplantDialogForm::TModel : public TOVGImplantDialogFormModel {
public:
    // Runs while the form's members are still being initialised, before the widgets exist, so it
    // may only store the reference.
    explicit TModel(TOVGImplantDialogForm& form) : Form(form) {}

protected:
    void ShowMessage(const std::string& text) override
    {
        QMessageBox::information(&Form, QApplication::applicationDisplayName(), ToQString(text));
    }
    // Only passes the request on. A form shown without a dialog has no OnCloseOk, and then a
    // confirmed OK leaves the window as it is.
    void HideAndCloseOk() override
    {
        if (Form.OnCloseOk)
            Form.OnCloseOk();
    }
    // Reached from inside model calls, often while a widget's signal handler is still running.
    // Refresh therefore sets Syncing around its own writes to the tree and the edits.
    void ModelChanged() override { Form.Refresh(); }

private:
    TOVGImplantDialogForm& Form;
};

TOVGImplantDialogForm::TOVGImplantDialogForm(QWidget* parent)
    : TRQCustomForm(parent), FormModel(std::make_unique<TModel>(*this))
{
    setWindowTitle(T("Implant Library"));
    SetMinimumSize(338, 300);
    // The model sorts or matches texts without a locale of its own, so the comparison is handed in
    // before DoShow can run.
    FormModel->CompareText = LocaleCompareTextIgnoringCase();

    Panel1 = MakePanel(this);
    TreeView = new QTreeWidget(Panel1);
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setFocusPolicy(Qt::ClickFocus);
    auto* treeLayout = new QVBoxLayout(Panel1);
    treeLayout->setContentsMargins(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
    treeLayout->addWidget(TreeView);

    Panel2 = MakePanel(this);
    auto label = [this](const char* text, int x, int y) {
        auto* l = new QLabel(T(text), Panel2);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    label("Custom Implant", 8, 8);
    label("Name", 14, 32);
    label("Width", 14, 56);
    label("mm", 138, 56);
    label("Height", 14, 80);
    label("mm", 138, 80);
    NameEdit = new QLineEdit(Panel2);
    NameEdit->setGeometry(66, 28, 113, 21);
    WidthEdit = new QLineEdit(Panel2);
    WidthEdit->setGeometry(66, 52, 65, 21);
    HeightEdit = new QLineEdit(Panel2);
    HeightEdit->setGeometry(66, 76, 65, 21);
    // Only the two size edits get the character filter; the name takes any text.
    WidthEdit->installEventFilter(this);
    HeightEdit->installEventFilter(this);

    Panel3 = MakePanel(this);
    Preview = new QLabel(Panel3);
    Preview->setScaledContents(true);
    auto* previewLayout = new QVBoxLayout(Panel3);
    previewLayout->setContentsMargins(kPanelBorder, kPanelBorder, kPanelBorder, kPanelBorder);
    previewLayout->addWidget(Preview);

    AddNewButton = new QPushButton(T("Add New"), this);
    DeleteButton = new QPushButton(T("Delete"), this);
    OkButton = new QPushButton(T("OK"), this);
    CancelButton = new QPushButton(T("Cancel"), this);
    OkButton->setDefault(true);
    AddNewButton->setEnabled(false);
    DeleteButton->setEnabled(false);
    SetSizeGrip(true);
    resize(332, 478);
    RefreshPreview();

    // Groups are filled on demand. Opening one asks the model, which may read the group and
    // refresh the tree before it returns, hence the wait cursor around the call. An expansion made
    // by SyncTree is not a user request and is ignored.
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (Syncing)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool allowed = FormModel->Expanding(NodeOf(item));
        QApplication::restoreOverrideCursor();
        if (!allowed) {
            // A group that could not be read stays closed with its
            // "Loading..." child; the next expansion asks again.
            const QSignalBlocker blocker(TreeView);
            item->setExpanded(false);
        }
    });
    // Fires for mouse and keyboard alike, but leaves the preview alone. The outline is redrawn
    // when the click or the key release that ends the move arrives.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (Syncing)
            return;
        FormModel->SelectionChanged(NodeOf(current));
        RefreshControls();
    });
    connect(TreeView, &QTreeWidget::itemClicked, this, [this] {
        FormModel->Click();
        RefreshControls();
        RefreshPreview();
    });
    // Qt reports the double click at the second press, while the button is still down. The release
    // that follows reaches the model as MouseUp through the event filter, with a time from the
    // same clock.
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { FormModel->DoubleClick(NowSeconds()); });
    TreeView->installEventFilter(this);
    // In a scroll area the mouse events go to the viewport and the key events to the widget
    // itself, so both need the filter.
    TreeView->viewport()->installEventFilter(this);
    connect(NameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!Syncing) {
            FormModel->SetNameText(text.toStdString());
            RefreshControls();
        }
    });
    connect(WidthEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!Syncing) {
            FormModel->SetWidthText(text.toStdString());
            RefreshControls();
        }
    });
    connect(HeightEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!Syncing) {
            FormModel->SetHeightText(text.toStdString());
            RefreshControls();
        }
    });
    connect(AddNewButton, &QPushButton::clicked, this, [this] { FormModel->AddNewClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { FormModel->DeleteClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { FormModel->OkClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
}

TOVGImplantDialogForm::~TOVGImplantDialogForm()
{
    // The tree items point into the model: drop them first, silently.
    Syncing = true;
    // Clearing the tree changes the current item. Without the blocker that signal would call into
    // the model in the middle of destruction. The base class deletes the widgets only after
    // FormModel is gone, so waiting for it would leave items with dangling node pointers.
    const QSignalBlocker blocker(TreeView);
    TreeView->clear();
}

TOVGImplantDialogFormModel& TOVGImplantDialogForm::Model() { return *FormModel; }

void TOVGImplantDialogForm::showEvent(QShowEvent* event)
{
    // Shown is set before the call, so DoShow runs once per form even if it causes another show
    // event or the form is hidden and shown again.
    if (!Shown) {
        Shown = true;
        FormModel->DoShow();
    }
    TRQCustomForm::showEvent(event);
}

void TOVGImplantDialogForm::resizeEvent(QResizeEvent* event)
{
    TRQCustomForm::resizeEvent(event);
    LayOut();
}

void TOVGImplantDialogForm::LayOut()
{
    // The design is 332 x 478: the tree takes what the bottom row of panels
    // (110 high) and buttons leave; the preview and OK / Cancel keep to the
    // right edge, the custom edits and Add New / Delete to the left.
    const int w = width();
    const int h = height();
    // The 151 pixels are the panels' 110, a gap of 8, the buttons' 25 and a margin of 8. At 332 x
    // 478 the panels start at 327 and end at 437, and the buttons run from 445 to 470.
    const int bottom = h - 151;
    // In a window lower than 151 pixels bottom is negative, and the tree then gets height 0.
    Panel1->setGeometry(0, 0, w - 1, std::max(0, bottom));
    Panel2->setGeometry(0, bottom, std::max(0, w - 111), 110);
    Panel3->setGeometry(w - 111, bottom, 110, 110);
    const int row = h - 33;
    AddNewButton->setGeometry(8, row, 75, 25);
    DeleteButton->setGeometry(91, row, 75, 25);
    OkButton->setGeometry(w - 166, row, 75, 25);
    CancelButton->setGeometry(w - 83, row, 75, 25);
}

bool TOVGImplantDialogForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key before the edit sees it. Backspace arrives as control
    // character 8 and passes, while a letter is one printable character that IsNumberEditChar is
    // asked about. The test for codes above 127 comes before the cast to char, which would cut
    // such a code down to an unrelated ASCII character.
    if ((watched == WidthEdit || watched == HeightEdit) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Typed characters other than digits and separators are dropped;
        // editing keys (no text, or control characters) pass.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 &&
            (text.size() != 1 || text.at(0).unicode() > 127 ||
             !TOVGImplantDialogFormModel::IsNumberEditChar(static_cast<char>(text.at(0).unicode()))))
            return true;
    }
    if (watched == TreeView && event->type() == QEvent::KeyRelease) {
        FormModel->KeyUp();
        RefreshControls();
        RefreshPreview();
    }
    // The filter sees the release before the tree does, so MouseUp reaches the model ahead of the
    // itemClicked that the same release causes. The event is not swallowed.
    if (watched == TreeView->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        FormModel->MouseUp(mouse->button() == Qt::LeftButton, NowSeconds());
    }
    return TRQCustomForm::eventFilter(watched, event);
}

// The node address is kept as an integer in the item's user data by SyncChildren. It is valid only
// as long as the model keeps that node; a null item gives null.
TOVGImplantTreeNode* TOVGImplantDialogForm::NodeOf(QTreeWidgetItem* item) const
{
    return item ? reinterpret_cast<TOVGImplantTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* TOVGImplantDialogForm::ItemOf(const TOVGImplantTreeNode* node) const
{
    if (!node)
        return nullptr;
    // Walks the whole tree and compares addresses without following them, so a node that has no
    // item simply gives null.
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

namespace {

// Makes the items below parent match nodes by position, then does the same for their children; a
// null parent stands for the top level. Items are reused rather than rebuilt, so that open groups
// stay open. With 5 items and 3 nodes, items 4 and 3 are deleted and 0 to 2 are rewritten; with 3
// items and 5 nodes, two are appended.
void SyncChildren(QTreeWidgetItem* parent, QTreeWidget* tree,
                  const std::vector<std::unique_ptr<TOVGImplantTreeNode>>& nodes)
{
    auto count = [&] { return parent ? parent->childCount() : tree->topLevelItemCount(); };
    auto child = [&](int i) { return parent ? parent->child(i) : tree->topLevelItem(i); };
    // Deleting an item also takes it out of its parent, so the count drops and the loop ends.
    // Going from the end leaves the earlier indexes as they are.
    while (count() > static_cast<int>(nodes.size()))
        delete child(count() - 1);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        QTreeWidgetItem* item = nullptr;
        if (static_cast<int>(i) < count()) {
            item = child(static_cast<int>(i));
        } else {
            item = new QTreeWidgetItem();
            if (parent)
                parent->addChild(item);
            else
                tree->addTopLevelItem(item);
        }
        item->setText(0, ToQString(nodes[i]->Text));
        // Written for reused items too, since the node at this position may be a different object
        // than before.
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(nodes[i].get())));
        SyncChildren(item, tree, nodes[i]->Children);
    }
}

}  // namespace

void TOVGImplantDialogForm::SyncTree()
{
    Syncing = true;
    {
        // Blocks the tree's signals while items, expansion and current item are set, so the model
        // does not get its own selection back as a user's choice or a request to load a group. The
        // block ends before Syncing is cleared.
        const QSignalBlocker blocker(TreeView);
        SyncChildren(nullptr, TreeView, FormModel->Roots());
        QTreeWidgetItem* selected = ItemOf(FormModel->GetSelected());
        if (selected && selected->parent())
            selected->parent()->setExpanded(true);
        // A null item is allowed and means no current item; the selection is then cleared
        // separately.
        TreeView->setCurrentItem(selected);
        if (!selected)
            TreeView->clearSelection();
        else
            TreeView->scrollToItem(selected);
    }
    Syncing = false;
}

void TOVGImplantDialogForm::RefreshControls()
{
    const TOVGImplantDialogFormModel& m = *FormModel;
    Syncing = true;
    for (auto [edit, text] : {std::pair{NameEdit, &m.NameText}, std::pair{WidthEdit, &m.WidthText},
                              std::pair{HeightEdit, &m.HeightText}}) {
        // Setting the text moves the cursor to the end and drops the undo history. This runs after
        // every typed character, so an edit that already holds the model's text is left alone.
        if (edit->text().toStdString() != *text)
            edit->setText(ToQString(*text));
        edit->setEnabled(m.EditsEnabled);
    }
    Syncing = false;
    AddNewButton->setEnabled(m.AddNewEnabled);
    DeleteButton->setEnabled(m.DeleteEnabled);
    OkButton->setEnabled(m.OkEnabled);
}

void TOVGImplantDialogForm::RefreshPreview()
{
    const TOVGImplantDialogFormModel& m = *FormModel;
    // Drawn at the model's preview size; the label stretches the picture to its own size. The
    // pixels of a new QImage are undefined until the fill.
    QImage image(m.PreviewWidth, m.PreviewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is turned into a pixmap.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 1));
        for (const TOVGPreviewLine& line : m.PreviewLines)
            painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
    Preview->setPixmap(QPixmap::fromImage(image));
}

void TOVGImplantDialogForm::Refresh()
{
    SyncTree();
    RefreshControls();
    RefreshPreview();
}

// ---- the component ----

// The modal placement and showing of the base dialog: the window stays on
// top, and OK hides it at once and ends the run 100 ms later.
class TQtOVGImplantDialog::THost : public TRQCustomModalDialog {
public:
    // InitializeDefaults is called here and not left to a base, so virtual calls it makes already
    // reach the overrides of this class.
    explicit THost(TQtOVGImplantDialog& owner) : Owner(owner) { InitializeDefaults(); }
    TOVGImplantDialogForm* OpenForm() const { return static_cast<TOVGImplantDialogForm*>(Form); }

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override
    {
        // Used when there is no primary screen; the 346 x 500 window then stands at 339, 134.
        QRect screen(0, 0, 1024, 768);
        if (QScreen* primary = QGuiApplication::primaryScreen())
            screen = primary->geometry();
        info = TRQSizeInfo((screen.width() - 346) / 2, (screen.height() - 500) / 2, 346, 500, false);
    }
    bool CreateForm() override
    {
        auto* form = new TOVGImplantDialogForm();
        // The form is handed over before PrepareForm runs, so OpenForm already finds it while the
        // component sets up the model.
        SetForm(form);
        Owner.PrepareForm(form->Model());
        return true;
    }
    // The component takes its results from the model here, so this must come before the inherited
    // call that releases the form. Without a form there is nothing to finish.
    bool FreeForm() override
    {
        if (TOVGImplantDialogForm* form = OpenForm())
            Owner.FinishForm(form->Model());
        return TRQCustomModalDialog::FreeForm();
    }
    // Uses its own event loop instead of QDialog::exec, because hiding the dialog would end exec
    // at once, while OK has to hide the window and still run on for 100 ms. The result stays
    // Rejected unless that OK timer fires or finished brings another code.
    int ShowModal() override
    {
        QDialog dialog;
        Host = &dialog;
        auto* form = OpenForm();
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(form);
        dialog.setWindowTitle(form->windowTitle());
        dialog.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        dialog.setMinimumSize(338, 300);
        dialog.setGeometry(SizeInfo.Left, SizeInfo.Top, SizeInfo.Width, SizeInfo.Height);
        dialog.setWindowModality(Qt::ApplicationModal);

        QEventLoop loop;
        int result = QDialog::Rejected;
        QObject::connect(&dialog, &QDialog::finished, &loop, [&](int code) {
            result = code;
            loop.quit();
        });
        form->OnCancel = [&dialog] { dialog.reject(); };
        form->OnCloseOk = [&dialog, &loop, &result] {
            // Hidden at once; the run ends as OK a moment later.
            dialog.hide();
            QTimer::singleShot(100, &loop, [&loop, &result] {
                result = QDialog::Accepted;
                loop.quit();
            });
        };
        dialog.show();
        if (Owner.OnFormShown) {
            QPointer<QDialog> guard(&dialog);
            // The zero timer fires only once the loop below is running. A callback that presses OK
            // or Cancel straight away thus ends a live loop; a quit before exec would be lost.
            QTimer::singleShot(0, &loop, [this, form, guard] {
                if (guard && Owner.OnFormShown)
                    Owner.OnFormShown(*form);
            });
        }
        loop.exec();
        // The callbacks refer to local variables of this function and must be gone before it
        // returns.
        form->OnCancel = nullptr;
        form->OnCloseOk = nullptr;
        form->hide();
        // The layout made the form a child of the dialog on the stack. Taken out here, it is not
        // deleted with the dialog and is still there for FreeForm.
        form->setParent(nullptr);
        Host = nullptr;
        return result;
    }

private:
    TQtOVGImplantDialog& Owner;
};

TQtOVGImplantDialog::TQtOVGImplantDialog(const std::string& settingsPath) : Host(std::make_unique<THost>(*this))
{
    Host->SettingsPath = settingsPath;
    CompareText = LocaleCompareTextIgnoringCase();
    // The window's failures and busy periods go to the component's events,
    // which the container binds.
    Host->OnError = [this](TRQCustomDialog*, const TRQError& error) {
        if (OnError) {
            TRQError copy = error;
            OnError(this, copy);
        }
    };
    Host->SetOnBusyStart([this](TRQCustomDialog*) {
        if (OnBusyStart)
            OnBusyStart(this);
    });
    Host->SetOnBusyEnd([this](TRQCustomDialog*) {
        if (OnBusyEnd)
            OnBusyEnd(this);
    });
}

// Defined here because the unique_ptr needs the complete THost to delete it.
TQtOVGImplantDialog::~TQtOVGImplantDialog() = default;

void TQtOVGImplantDialog::LoadSettings() { Host->LoadSettings(); }

bool TQtOVGImplantDialog::Execute()
{
    // A run while the form is open is refused before any library event, so
    // that the open run's lock and groups stay as they are.
    if (Host->OpenForm())
        return false;
    return TOVGImplantDialog::Execute();
}

// Leaves the window's part of the run to the host, with its CreateForm, ShowModal and FreeForm
// above.
bool TQtOVGImplantDialog::ShowForm() { return Host->Execute(); }

TOVGImplantDialogForm* TQtOVGImplantDialog::GetOpenForm() const { return Host->OpenForm(); }

bool TQtOVGImplantDialog::AbortModal() { return Host->Abort(); }
