/*
 * Fills a list with entries and shows the picked entry's slots beside it. Each setter stores its
 * data and rebuilds the whole list through UpdateListBox; Layout describes the same data to
 * SelectorEntryAt, which turns a row number back into an entry. Clicks and SelectEntry end in
 * Clicked, which reads the row through GetSelected, loads the preview and raises OnListChange. The
 * row order built in UpdateListBox must therefore stay in step with Layout.
 */
#include "fullmouth/qt/TemplateSelector.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "fullmouth/TemplateEditorRules.h"
#include "fullmouth/qt/DefaultBoldDelegate.h"
#include "settings/Translator.h"

namespace {

// Gives an empty string for a null template or one without an XML node, so callers can pass the
// result on without testing.
std::string XmlOf(const TTemplatePtr& templ)
{
    if (!templ.Get()) {
        return std::string();
    }
    tXmlTreeNodePtr& node = templ->GetXmlPtr();
    return node.Get() ? node->GetXml() : std::string();
}

}  // namespace

TRQTemplateSelector::TRQTemplateSelector(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter);
    NameList = new QListWidget(Splitter);
    Preview = new TRQTemplate(Splitter);
    Preview->DefaultSlotBackGroundColor = palette().color(QPalette::Button);
    Preview->DefaultSlotColor = QColor(255, 255, 0);
    Preview->SetShowOrigo(false);
    Preview->SetMode(tmNormal);
    Preview->SetBackGroundColor(QColor(0x5A, 0x7E, 0xC5));
    Preview->SetShowSlotTitle(true);
    Splitter->addWidget(NameList);
    Splitter->addWidget(Preview);
    // Index 1 is the preview: it takes the extra width when the widget grows, while the list keeps
    // its own.
    Splitter->setStretchFactor(1, 1);
    // The default entry is drawn bold.
    NameList->setItemDelegate(new TDefaultBoldDelegate(this, [this] { return GetDefaultIndex(); }));
    // Mouse events of an item view arrive at its viewport and key events at the view itself, so
    // the filter sits on both.
    NameList->viewport()->installEventFilter(this);
    NameList->installEventFilter(this);
    connect(NameList, &QListWidget::itemClicked, this, [this]() { Clicked(); });
    connect(NameList, &QListWidget::itemDoubleClicked, this, [this]() {
        if (OnDoubleClick)
            OnDoubleClick(this);
    });
    connect(Splitter, &QSplitter::splitterMoved, this, [this]() {
        if (OnSplitterMove)
            OnSplitterMove(this);
    });
    resize(500, 300);
}

// The list is a child that Qt deletes later, in the base destructor, so the filters are taken off
// while this object is still whole.
TRQTemplateSelector::~TRQTemplateSelector()
{
    NameList->viewport()->removeEventFilter(this);
    NameList->removeEventFilter(this);
}

// Must be built from the same members that UpdateListBox reads, or row numbers map to the wrong
// entries.
TRQSelectorLayout TRQTemplateSelector::Layout() const
{
    return {ContinueTemplate.Get() != nullptr, ShowSingleIntras, static_cast<int>(TemplateList.size())};
}

void TRQTemplateSelector::SetTemplateList(const std::vector<TTemplatePtr>& templates)
{
    TemplateList = templates;
    UpdateListBox();
}

void TRQTemplateSelector::SetContinueTemplate(const TTemplatePtr& templ)
{
    ContinueTemplate = templ;
    UpdateListBox();
}

void TRQTemplateSelector::SetShowSingleIntras(bool value)
{
    ShowSingleIntras = value;
    // The four exposures are built on first use and then kept, also when the entries are switched
    // off again.
    if (value && SingleIntras.empty()) {
        PopulateSingleIntras();
    }
    UpdateListBox();
}

void TRQTemplateSelector::UpdateListBox()
{
    // Clearing drops the selection too, so the preview is emptied and OnListChange below reports
    // false. The rows then follow in fixed order: with a continue template, no single exposures
    // and two templates, row 0 continues and rows 1 and 2 are the templates.
    NameList->clear();
    Preview->SetXml(std::string());
    if (ContinueTemplate.Get()) {
        NameList->addItem(QString::fromStdString(Translate("Continue Active FMS")));
    }
    if (ShowSingleIntras) {
        for (const char* caption : kSingleCaptions) {
            NameList->addItem(QString::fromStdString(Translate(caption)));
        }
    }
    for (const TTemplatePtr& templ : TemplateList) {
        NameList->addItem(QString::fromStdString(GetTemplateNameOf(XmlOf(templ))));
    }
    if (OnListChange) {
        OnListChange(this, NameList->count(), false);
    }
}

// Uses a temporary template with one intraoral slot and stores its XML before each left turn,
// giving four templates a quarter turn apart. Their order must match kSingleOrientations, because
// the lookups use one index for both.
void TRQTemplateSelector::PopulateSingleIntras()
{
    TRQTemplate scratch;
    scratch.resize(300, 300);
    TRQTemplateSlot* slot = scratch.AddSlot(stIntraoral);
    for (int k = 0; k < 4; ++k) {
        TTemplatePtr templ(new CFMSTemplate());
        templ->GetXmlPtr()->ParseXml(scratch.GetXml(), false);
        SingleIntras.push_back(templ);
        slot->RotateLeft();
    }
}

// Always sets templ: an unknown orientation yields the first exposure together with false, so the
// result tells whether the match was real.
bool TRQTemplateSelector::CreateSingleIntra(unsigned long orientation, TTemplatePtr& templ)
{
    if (SingleIntras.empty()) {
        PopulateSingleIntras();
    }
    for (int k = 0; k < 4; ++k) {
        if (kSingleOrientations[k] == orientation) {
            templ = SingleIntras[static_cast<std::size_t>(k)];
            return true;
        }
    }
    templ = SingleIntras.front();
    return false;
}

// Resets templ and format first, but writes orientation only for a single exposure; callers preset
// it to -1 to recognise the other cases.
bool TRQTemplateSelector::GetSelected(TTemplatePtr& templ, long& orientation, TRQIntraCaptureFormat& format) const
{
    templ.Reset();
    format = icfNone;
    const int index = NameList->currentRow();
    const TRQSelectorEntry entry = SelectorEntryAt(Layout(), index);
    // Qt can keep a current row that is no longer selected, so the current item must also be
    // selected to count.
    if (entry.Format == icfNone || !NameList->currentItem() || !NameList->currentItem()->isSelected()) {
        return false;
    }
    format = entry.Format;
    if (entry.Format == icfContinue) {
        templ = ContinueTemplate;
    } else if (entry.Format == icfSingle) {
        orientation = entry.Orientation;
        for (int k = 0; k < 4; ++k) {
            if (static_cast<long>(kSingleOrientations[k]) == entry.Orientation && k < static_cast<int>(SingleIntras.size())) {
                templ = SingleIntras[static_cast<std::size_t>(k)];
            }
        }
    } else {
        templ = TemplateList[static_cast<std::size_t>(entry.TemplateIndex)];
    }
    return true;
}

TTemplatePtr TRQTemplateSelector::GetSelectedTemplate() const
{
    TTemplatePtr templ;
    long orientation = -1;
    TRQIntraCaptureFormat format = icfNone;
    GetSelected(templ, orientation, format);
    // A continue entry or single exposure also fills templ, so the format is tested to let only
    // listed templates through.
    return format == icfTemplate ? templ : TTemplatePtr();
}

TRQIntraCaptureFormat TRQTemplateSelector::GetSelectedFormat() const
{
    TTemplatePtr templ;
    long orientation = -1;
    TRQIntraCaptureFormat format = icfNone;
    GetSelected(templ, orientation, format);
    return format;
}

long TRQTemplateSelector::GetSelectedSingleOrientation() const
{
    TTemplatePtr templ;
    long orientation = -1;
    TRQIntraCaptureFormat format = icfNone;
    GetSelected(templ, orientation, format);
    return format == icfSingle ? orientation : -1;
}

void TRQTemplateSelector::SelectEntry(int index)
{
    if (index >= 0 && index < NameList->count()) {
        NameList->setCurrentRow(index);
    } else {
        // Clearing the selection and setting row -1 removes both of Qt's notions, selected and
        // current. Clicked is called by hand because itemClicked comes only from the mouse.
        NameList->clearSelection();
        NameList->setCurrentRow(-1);
    }
    Clicked();
}

void TRQTemplateSelector::Clicked()
{
    TTemplatePtr templ;
    long orientation = -1;
    TRQIntraCaptureFormat format = icfNone;
    GetSelected(templ, orientation, format);
    // Without a template the preview keeps what it showed; only rebuilding the list empties it.
    if (templ.Get()) {
        Preview->SetXml(XmlOf(templ));
    }
    if (OnListChange) {
        OnListChange(this, NameList->count(), format != icfNone);
    }
}

// Needs the list to be filled already, since the default is found by row. Format icfNone takes the
// currently selected row as the default, or -1 when nothing is selected.
void TRQTemplateSelector::SetDefaultTemplate(const TRQSelectorDefault& info)
{
    std::vector<std::string> ids;
    for (const TTemplatePtr& templ : TemplateList) {
        // One id is pushed for each template, an empty one for null, so positions in ids equal
        // positions in TemplateList.
        ids.push_back(templ.Get() ? templ->GetGuid().GetString() : std::string());
    }
    if (info.Format == icfNone) {
        DefaultIndex = NameList->currentItem() && NameList->currentItem()->isSelected() ? NameList->currentRow() : -1;
    } else {
        DefaultIndex = DefaultSelectorEntry(Layout(), info.Format, ids, info.TemplateId, info.Orientation);
    }
    // The continue entry is row 0 when present and wins the selection over the default, which is
    // still drawn bold.
    if (ContinueTemplate.Get()) {
        SelectEntry(0);
    } else if (DefaultIndex >= 0 && DefaultIndex < NameList->count()) {
        SelectEntry(DefaultIndex);
    }
    // The delegate asks for the default index while painting, so a repaint is enough to move the
    // bold type.
    NameList->viewport()->update();
}

void TRQTemplateSelector::SetSplitterPosition(int position)
{
    Splitter->setSizes({position, std::max(1, width() - position)});
    // QSplitter emits splitterMoved for moves of the handle, not for setSizes, so the event is
    // raised here.
    if (OnSplitterMove) {
        OnSplitterMove(this);
    }
}

int TRQTemplateSelector::GetSplitterPosition() const { return NameList->width(); }

bool TRQTemplateSelector::ReleaseTemplates()
{
    ContinueTemplate.Reset();
    TemplateList.clear();
    SingleIntras.clear();
    return true;
}

bool TRQTemplateSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NameList->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // Selects the row under the pointer before OnListMouseDown runs, so a popup opened there
        // sees the new selection; a press on empty room selects nothing. The event then goes on to
        // the list.
        if (mouse->button() == Qt::RightButton) {
            QListWidgetItem* item = NameList->itemAt(at);
            SelectEntry(item ? NameList->row(item) : -1);
        }
        if (OnListMouseDown) {
            OnListMouseDown(this, mouse->button(), at);
        }
    } else if (watched == NameList && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        if (OnDoubleClick) {
            OnDoubleClick(this);
        }
        // Return is consumed even without a handler, so the list does not act on it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
