/*
 * Supplies the Qt side of importing and of browsing for files. For the quick import it wraps a
 * progress form, shows messages and lists the files in a closing report; for an import with
 * several patients it lets the user pick one and returns that patient's GUID. The browsing part
 * draws a resource handler's rows in a combo box and its files in a tree. Both of these take their
 * pictures from one shared icon list, in which a position serves as the image index, so entries
 * may be added at the end but not moved.
 */
#include "exchange/qt/QtImportForms.h"

#include "controls/qt/QtText.h"
#include <QApplication>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "controls/qt/RQDialogs.h"
#include "controls/qt/RQProgressForm.h"
#include "database/Patient.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {


class TRQQtQuickImportProgress : public IRQQuickImportProgress {
public:
    // The form has no parent, so the destructor below must delete it.
    TRQQtQuickImportProgress() : Form(new TRQProgressForm(nullptr))
    {
        Form->setWindowTitle(TranslatedText("Quick Import"));
    }
    ~TRQQtQuickImportProgress() override
    {
        // The callbacks are dropped first, so that deleting the form cannot run functions whose
        // captured objects may be gone.
        Form->OnShown = nullptr;
        Form->OnCancel = nullptr;
        delete Form;
    }
    void SetStatusText(const std::string& text) override { Form->SetStatusText(QString::fromStdString(text)); }
    void SetProgress(int percent) override { Form->SetProgress(percent); }
    void SetCancelEnabled(bool enabled) override { Form->SetCancelEnabled(enabled); }
    void StartTimer() override { Form->StartTimer(); }
    void ShowModal(const std::function<void()>& onShown, const std::function<void()>& onCancel) override
    {
        // Both functions are called without a test, so neither may be empty: an empty
        // std::function throws when called. They stay installed after exec returns, until the next
        // ShowModal or the destructor replaces them.
        Form->OnShown = [onShown](TRQProgressForm*) { onShown(); };
        Form->OnCancel = [onCancel](TRQProgressForm*) { onCancel(); };
        Form->exec();
    }

private:
    TRQProgressForm* Form;
};

}  // namespace

// ---------------------------------------------------------------- report

TFormQuickImportReport::TFormQuickImportReport(const std::vector<TRQQuickImportReportList>& lists, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(TranslatedText("Quick Import"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    const int clientWidth = 500;
    // Running y position of the next control. A list with a label 16 high takes 16 + 2 + 80 + 8 =
    // 106, so a single one moves it from 8 to 114.
    int top = 8;
    for (const TRQQuickImportReportList& list : lists) {
        // An empty list takes no space and gets no entry in Labels or Memos, so positions there
        // need not match those in the input.
        if (list.Files.empty()) {
            continue;
        }
        auto* label = new QLabel(QString::fromStdString(list.Header), this);
        // A new label has no useful height until it is sized, and the next control is placed by
        // that height.
        label->adjustSize();
        label->move(8, top);
        top += label->height() + 2;
        auto* memo = new QPlainTextEdit(this);
        memo->setReadOnly(true);
        // Long paths scroll sideways instead of wrapping, so one line of text stays one line on
        // screen.
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QString text = QString::fromStdString(list.Files);
        text.replace("\r\n", "\n");
        memo->setPlainText(text);
        memo->setGeometry(8, top, clientWidth - 16, 80);
        top += 80 + 8;
        Labels.push_back(label);
        Memos.push_back(memo);
    }
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setGeometry((clientWidth - 80) / 2, top, 80, 24);
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    // The height follows from the lists shown: after the single list above, 114 + 24 + 8 = 146.
    setFixedSize(clientWidth, top + 24 + 8);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centring reads the dialog's own rectangle, so it has to come after the size is fixed.
        move(screen->availableGeometry().center() - rect().center());
    }
}

std::unique_ptr<IRQQuickImportProgress> TRQQtQuickImportUi::CreateProgress()
{
    return std::make_unique<TRQQtQuickImportProgress>();
}

int TRQQtQuickImportUi::ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return ShowMessageDialog(text, type, buttons);
}

void TRQQtQuickImportUi::ShowReport(const std::vector<TRQQuickImportReportList>& lists)
{
    // Opens even when every list is empty; the dialog then holds just the OK button.
    TFormQuickImportReport report(lists);
    report.exec();
}

std::unique_ptr<TRQQuickImporter> CreateQtQuickImporter()
{
    // The importer receives only the address of this object. Being static, it outlives the
    // function and serves every importer made here.
    static TRQQtQuickImportUi ui;
    return std::make_unique<TRQQuickImporter>(&ui);
}

// ---------------------------------------------------------------- patient choice

TFormImportPatientList::TFormImportPatientList(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(TranslatedText("Import with patient data"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    resize(516, 222);
    LabelPrompt = new QLabel(
        TranslatedText("Selected images belong to several patients. Please select a patient you wish to import."), this);
    LabelPrompt->setGeometry(8, 8, 405, 16);
    ListView = new QTreeWidget(this);
    ListView->setGeometry(8, 30, 500, 150);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setColumnCount(5);
    ListView->setHeaderLabels(
        {TranslatedText("Last name"), TranslatedText("First name"), TranslatedText("Patient ID"), TranslatedText("Date of birth"), TranslatedText("Image count")});
    // The widths add up to 480, which fits the list's initial 500.
    const int widths[] = {120, 120, 80, 80, 80};
    ListView->header()->setMinimumSectionSize(20);
    for (int i = 0; i < 5; ++i) {
        ListView->setColumnWidth(i, widths[i]);
    }
    ButtonOK = new QPushButton(TranslatedText("OK"), this);
    ButtonOK->setGeometry(340, 190, 80, 24);
    ButtonOK->setDefault(true);
    // OK goes through ButtonOKClick instead of straight to accept, so the dialog can stay open
    // when nothing is selected.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);
    ButtonCancel->setGeometry(428, 190, 80, 24);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

bool TFormImportPatientList::AddPatient(int imageCount, const TPatientPtr& patient)
{
    try {
        // A null patient is refused before a row is created, so it leaves no empty line in the
        // list.
        if (!patient.Get()) {
            return false;
        }
        auto* item = new QTreeWidgetItem(ListView);
        item->setText(0, QString::fromStdString(patient->GetValue("last_name")));
        item->setText(1, QString::fromStdString(patient->GetValue("first_name")));
        item->setText(2, QString::fromStdString(patient->GetValue("patient_id")));
        item->setText(3, QString::fromStdString(IsoDateTextToDisplayText(patient->GetValue("date_of_birth"))));
        item->setText(4, QString::number(imageCount));
        // Stores the patient's position in Rows, which is its size before the push below: 0 for
        // the first patient, 1 for the second. GetSelectedPatientGuid goes by this number and not
        // by the visible position.
        item->setData(0, Qt::UserRole, static_cast<int>(Rows.size()));
        Rows.push_back(patient);
        return true;
    } catch (...) {
        return false;
    }
}

std::string TFormImportPatientList::GetSelectedPatientGuid() const
{
    const QList<QTreeWidgetItem*> selected = ListView->selectedItems();
    if (selected.isEmpty()) {
        return std::string();
    }
    const int row = selected.front()->data(0, Qt::UserRole).toInt();
    // The number is checked against Rows before use; a number out of range gives the same empty
    // text as no selection.
    return row >= 0 && row < static_cast<int>(Rows.size()) ? Rows[static_cast<std::size_t>(row)]->GetGuid().GetString()
                                                          : std::string();
}

void TFormImportPatientList::ButtonOKClick()
{
    // An empty GUID counts as no selection, so the user gets the warning and the dialog stays
    // open.
    if (GetSelectedPatientGuid().empty()) {
        ShowMessageDialog(Translate("No patient selected."), mtWarning, ButtonBit(mbOK));
        return;
    }
    accept();
}

// Fits the list between the prompt and the buttons. It reads the OK button's position, so
// resizeEvent has to move the buttons first.
void TFormImportPatientList::FormResize()
{
    // Wrapping and the fixed width must be set before adjustSize, which then finds the height the
    // translated prompt needs at 500 pixels.
    LabelPrompt->setWordWrap(true);
    LabelPrompt->setFixedWidth(500);
    LabelPrompt->adjustSize();
    // QRect's bottom is the last row inside, hence the + 1. A prompt at y 8 and 16 high has bottom
    // 23, so the list starts at 32; with the button at 190 it is 190 - 8 - 32 = 150 high.
    const int top = LabelPrompt->geometry().bottom() + 1 + 8;
    ListView->setGeometry(ListView->x(), top, width() - 16, ButtonOK->y() - 8 - top);
}

// Keeps the buttons in the lower right corner. At the initial 516 by 222 they land at x 340 and
// 428, y 190, as in the constructor. Qt holds back the resize event of a hidden widget until it is
// shown, so the resize in the constructor does not get here before the controls exist.
void TFormImportPatientList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ButtonOK->move(width() - 176, height() - 32);
    ButtonCancel->move(width() - 88, height() - 32);
    FormResize();
}

std::string TRQQtImportPatientChoice::Choose(const std::vector<std::pair<int, TPatientPtr>>& rows,
                                             const std::string& dictionaryName)
{
    TFormImportPatientList form;
    form.SetDictionaryName(dictionaryName);
    for (const auto& [count, patient] : rows) {
        // The result is ignored: a patient that cannot be added is left out and the others are
        // still offered.
        form.AddPatient(count, patient);
    }
    // An empty text means that the user cancelled.
    return form.exec() == QDialog::Accepted ? form.GetSelectedPatientGuid() : std::string();
}

int TRQQtFileManagerMessages::ShowMessage(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return ShowMessageDialog(text, type, buttons);
}

// ---------------------------------------------------------------- browsing tree

namespace {

// Draws a location-box row: the picture and the name, indented by level
// (no indent in the closed box's own line).
class TLocationDelegate : public QStyledItemDelegate {
public:
    TLocationDelegate(TRQFileResourceHandler& handler, TRQQtFileResourceIcons& icons, QObject* parent)
        : QStyledItemDelegate(parent), Handler(handler), Icons(icons)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        int indent = 0;
        TRQFileResource* resource = Handler.GetRowResource(index.row(), indent);
        // The background is painted before the resource is tested, so that a row without one is
        // still cleared.
        painter->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                             : option.palette.base());
        if (!resource) {
            return;
        }
        // With indent 0 the picture starts 2 pixels from the left and the name at 2 + 16 + 2 = 20;
        // an indent of 10 moves them to 12 and 30.
        QRect rect = option.rect.adjusted(2 + indent, 0, 0, 0);
        const int image = resource->GetImageIndex();
        // An index outside the list, such as -1, draws no picture, but its space stays free so
        // that the names line up.
        if (image >= 0 && image < static_cast<int>(Icons.Small.size())) {
            Icons.Small[static_cast<std::size_t>(image)].paint(painter, QRect(rect.left(), rect.top(), 16, 16));
        }
        rect.setLeft(rect.left() + 16 + 2);
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(resource->GetDisplayName()));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(200, 16); }

private:
    TRQFileResourceHandler& Handler;
    TRQQtFileResourceIcons& Icons;
};

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    QIcon icon = QIcon::fromTheme(name);
    // A desktop theme may lack the icon; the application style's standard picture then takes its
    // place.
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

}  // namespace

TRQQtFileResourceIcons::TRQQtFileResourceIcons() : Provider(std::make_unique<QFileIconProvider>())
{
    // The order is the meaning: resources refer to these pictures by position, 0 to 15. Inserting
    // or moving an entry would change the picture of those after it.
    Small = {
        ThemeIcon("view-sort-ascending", QStyle::SP_ArrowUp),
        ThemeIcon("view-sort-descending", QStyle::SP_ArrowDown),
        ThemeIcon("user-desktop", QStyle::SP_DesktopIcon),
        ThemeIcon("computer", QStyle::SP_ComputerIcon),
        ThemeIcon("network-workgroup", QStyle::SP_DriveNetIcon),
        ThemeIcon("drive-removable-media", QStyle::SP_DriveFDIcon),
        ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon),
        ThemeIcon("media-optical", QStyle::SP_DriveCDIcon),
        ThemeIcon("folder-network", QStyle::SP_DriveNetIcon),
        ThemeIcon("network-workgroup", QStyle::SP_DriveNetIcon),
        ThemeIcon("network-server", QStyle::SP_DriveNetIcon),
        ThemeIcon("network-workgroup", QStyle::SP_DirLinkIcon),
        ThemeIcon("computer", QStyle::SP_ComputerIcon),
        ThemeIcon("folder-remote", QStyle::SP_DirLinkIcon),
        ThemeIcon("folder", QStyle::SP_DirClosedIcon),
        ThemeIcon("folder-open", QStyle::SP_DirOpenIcon),
    };
}

TRQQtFileResourceIcons::~TRQQtFileResourceIcons() = default;

// The AddIcon callback captures this object, so it must live as long as the platform may call it.
void TRQQtFileResourceIcons::Bind(TRQLinuxFileResourcePlatform& platform)
{
    platform.TypeDescription = [](const std::string& extension) {
        static const QMimeDatabase database;
        // The type is found from the name alone, so no such file has to exist: ".png" is looked up
        // as "x.png".
        const QMimeType type = database.mimeTypeForFile("x" + QString::fromStdString(extension),
                                                        QMimeDatabase::MatchExtension);
        // Qt's default type stands for an unknown extension and is reported as an empty text.
        return type.isDefault() ? std::string() : type.comment().toStdString();
    };
    platform.AddIcon = [this](const std::string& path) {
        const QIcon icon = Provider->icon(QFileInfo(QString::fromStdString(path)));
        if (icon.isNull()) {
            return -1;
        }
        // New pictures go behind the fixed ones, so the first gets index 16 and indexes already
        // handed out stay valid. Nothing is looked up first: asking twice for one path adds two
        // entries.
        Small.push_back(icon);
        return static_cast<int>(Small.size()) - 1;
    };
}

TRQQtFileResourceView::TRQQtFileResourceView(TRQFileResourceHandler& handler, TRQQtFileResourceIcons& icons,
                                             QComboBox* locations, QTreeWidget* list)
    : Handler(handler), Icons(icons), Locations(locations), List(list)
{
    // A view does not take ownership of its delegate, so the combo box is made its parent to free
    // it. The delegate holds references to the handler and the icons, which must outlive the combo
    // box.
    Locations->setItemDelegate(new TLocationDelegate(handler, icons, Locations));
    List->setRootIsDecorated(false);
}

void TRQQtFileResourceView::Refresh()
{
    {
        // Clearing, filling and selecting would otherwise send change signals that look like a
        // choice by the user. The block ends with this scope, before the file list is filled.
        QSignalBlocker block(Locations);
        Locations->clear();
        const int rows = Handler.GetRowCount();
        for (int i = 0; i < rows; ++i) {
            int indent = 0;
            TRQFileResource* resource = Handler.GetRowResource(i, indent);
            // A row without a resource still gets an empty entry, since the delegate and the
            // current row count in the handler's row numbers.
            Locations->addItem(resource ? QString::fromStdString(resource->GetDisplayName()) : QString());
        }
        // Shows all rows without scrolling, and asks for at least one when there are none.
        Locations->setMaxVisibleItems(std::max(rows, 1));
        Locations->setCurrentIndex(Handler.GetCurrentRow());
    }
    std::vector<TRQFileListItem> items;
    // The value Columns has after this call picks the headings below, so the call must stay ahead
    // of them.
    Handler.FillFileList(items, Columns);
    List->clear();
    struct Column {
        const char* caption;
        int width;
    };
    static const std::vector<Column> sets[] = {
        {{"Name", 120}, {"Size", 96}, {"Type", 120}, {"Modified", 120}},
        {{"Name", 120}, {"Type", 150}, {"Total Size", 90}, {"Free Space", 90}},
        {{"Name", 180}, {"Comment", 180}},
    };
    // The number behind Columns is the position in sets and must be 0 to 2; a new kind of column
    // set needs its entry at the matching place.
    const std::vector<Column>& columns = sets[static_cast<int>(Columns)];
    List->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const Column& column : columns) {
        captions << TranslatedText(column.caption);
    }
    List->setHeaderLabels(captions);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        List->setColumnWidth(static_cast<int>(i), columns[i].width);
    }
    for (const TRQFileListItem& entry : items) {
        auto* item = new QTreeWidgetItem(List);
        item->setText(0, QString::fromStdString(entry.Caption));
        // Sub-items start in the second column, because the caption fills the first. With four
        // columns at most three are shown and further ones are ignored.
        for (std::size_t i = 0; i < entry.SubItems.size() && i + 1 < columns.size(); ++i) {
            item->setText(static_cast<int>(i + 1), QString::fromStdString(entry.SubItems[i]));
        }
        if (entry.ImageIndex >= 0 && entry.ImageIndex < static_cast<int>(Icons.Small.size())) {
            item->setIcon(0, Icons.Small[static_cast<std::size_t>(entry.ImageIndex)]);
        }
        // Holds a bare pointer that the list does not own: it is usable only while the resource
        // exists, and a reader must cast it from void* back to the type of entry.Resource.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(entry.Resource)));
    }
}
