/*
 * Runs the modal import dialog: it browses folders through an IRQImportBrowser, previews the
 * chosen file and hands the accepted files back to the TRQImportDialog that opened it.
 * TRQImportDialog::Execute creates browser and form, and the form writes Files, ImportAsType and
 * Directory into its owner before it closes. Moves to another place go through Navigate and then
 * Refresh, which rebuild Listed, the selection and the file name field together. Selection changes
 * queue a delayed preview. The import button gathers the dialog's state into a request, and
 * DecideImport's answer chooses what happens next. View, sorting, placement and folder live in
 * Stored, which is written when the form closes.
 */
#include "options/qt/ImportDialog.h"

#include "controls/qt/QtText.h"
#include "controls/qt/RQDialogs.h"
#include "image/Image.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "settings/DateTimeConv.h"
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {


// Handed as plain functions to ImportStartFolder and to the checks of DecideImport, so that those
// ask about the disk through their caller. An empty path counts as missing.
bool FolderExists(const std::string& path) { return !path.empty() && QFileInfo(ToQString(path)).isDir(); }
bool FileExists(const std::string& path) { return !path.empty() && QFileInfo(ToQString(path)).isFile(); }

// The rows are indexed by ColumnSet cast to int, as are Stored.SortColumn and
// Stored.SortAscending, so a new column set needs a row here in the same position. FillList skips
// the null entries and translates the rest.
const char* const kColumns[3][4] = {{"Name", "Size", "Type", "Modified"},
                                    {"Name", "Type", "Total Size", "Free Space"},
                                    {"Name", "Comment", nullptr, nullptr}};

// Kilobytes are rounded up, so a file that is not empty never shows as 0 KB: 1023 gives "1023 B",
// 1024 gives "1 KB" and 1025 gives "2 KB". The C locale keeps the digit grouping the same on every
// system.
QString SizeText(std::int64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + " B";
    return QLocale::c().toString(static_cast<qlonglong>((bytes + 1023) / 1024)) + " KB";
}

// Used for both preview labels, for the drawn "No image" picture and as the box a preview is
// scaled into, so that swapping one label for the other does not move the layout.
constexpr int kPreviewWidth = 180;
constexpr int kPreviewHeight = 136;

// Shows the wait cursor for the length of a scope. Qt keeps override cursors on a stack, so each
// set needs its restore; the destructor gives it on early returns and exceptions too.
class CCursorGuard {
public:
    CCursorGuard() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CCursorGuard() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Turns frame 0 of an image into a picture with its own pixels, independent of the source buffer
// afterwards. A null picture is the answer for no image, a zero side, a missing buffer or a pixel
// layout not handled below, and PreviewFile shows that as "No image".
QImage ImportPreviewPicture(CImage* image)
{
    if (!image || image->width == 0 || image->height == 0)
        return QImage();
    const unsigned char* frame = image->GetFrameBuffer(0);
    if (!frame)
        return QImage();
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    QImage picture;
    if (image->type == CImage::TypeGrey && image->bytesPerPixel == 1) {
        picture = QImage(w, h, QImage::Format_Grayscale8);
        if (picture.isNull())
            return QImage();
        // Rows are copied one by one because QImage pads its scan lines to four bytes while the
        // source rows are packed. At a width of 5 the source advances 5 bytes a row and the
        // picture 8.
        for (int y = 0; y < h; ++y)
            std::memcpy(picture.scanLine(y), frame + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w));
    } else if (image->type == CImage::TypeGrey && image->bytesPerPixel == 2) {
        picture = QImage(w, h, QImage::Format_Grayscale8);
        if (picture.isNull())
            return QImage();
        // Scales the used bits down to eight: 12 bits give a shift of 4, so 4095 becomes 255.
        // Depths above 16 count as 16, since a sample holds no more, and depths up to 8 are not
        // shifted.
        const int shift = image->bits > 8 ? static_cast<int>(std::min(image->bits, 16u)) - 8 : 0;
        const auto* samples = reinterpret_cast<const std::uint16_t*>(frame);
        for (int y = 0; y < h; ++y) {
            uchar* out = picture.scanLine(y);
            // The clamp catches samples above the stated depth, which would otherwise wrap round
            // in the cast to a byte: with 12 bits a sample of 5000 gives 312 and is stored as 255.
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<uchar>(std::min(255, samples[static_cast<std::size_t>(y) * w + x] >> shift));
        }
    } else if (image->type == CImage::TypeColour && image->bits == 8 &&
               (image->bytesPerPixel == 3 || image->bytesPerPixel == 4)) {
        picture = QImage(w, h, QImage::Format_RGB32);
        if (picture.isNull())
            return QImage();
        // Three or four bytes a pixel differ only in this step; a fourth byte is skipped. The
        // source holds blue first, hence the reversed indices in qRgb.
        const std::size_t step = image->bytesPerPixel;
        for (int y = 0; y < h; ++y) {
            auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            const unsigned char* in = frame + static_cast<std::size_t>(y) * w * step;
            for (int x = 0; x < w; ++x, in += step)
                out[x] = qRgb(in[2], in[1], in[0]);
        }
    } else {
        return QImage();
    }
    return picture;
}

// Builds the controls, fills them from the owner, restores the settings and lists the start
// folder. The order matters: the filters must be in the box before the settings are read, because
// their count is passed to the read, and most signals are connected last so that this setup does
// not run the handlers.
TFormImportDialog::TFormImportDialog(TRQImportDialog& owner, IRQImportBrowser& browser, QWidget* parent)
    : QDialog(parent), Owner(owner), Browser(browser)
{
    setWindowTitle(TranslatedText("Import"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(548, 500);
    ShowError = [](const std::string& text) { ShowMessageDialog(text, mtError, ButtonBit(mbOK)); };

    ComboBoxDir = new QComboBox(this);
    SpeedButtonBack = new QToolButton(this);
    SpeedButtonBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    SpeedButtonBack->setAutoRaise(true);
    SpeedButtonLevelUp = new QToolButton(this);
    SpeedButtonLevelUp->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    SpeedButtonLevelUp->setAutoRaise(true);
    SpeedButtonView = new QToolButton(this);
    SpeedButtonView->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    SpeedButtonView->setAutoRaise(true);
    auto* viewMenu = new QMenu(SpeedButtonView);
    auto* views = new QActionGroup(viewMenu);
    const char* const viewNames[] = {"Large icons", "Small icons", "List", "Details"};
    for (int i = 0; i < 4; ++i) {
        QAction* action = viewMenu->addAction(TranslatedText(viewNames[i]));
        action->setCheckable(true);
        action->setData(i);
        views->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { SetViewStyle(i); });
    }
    // The check marks are set from Stored.ViewStyle each time the menu opens, so they also fit a
    // style that came from the settings and not from a click here.
    connect(SpeedButtonView, &QToolButton::clicked, this, [this, viewMenu] {
        for (QAction* action : viewMenu->actions())
            action->setChecked(action->data().toInt() == Stored.ViewStyle);
        viewMenu->popup(SpeedButtonView->mapToGlobal(QPoint(0, SpeedButtonView->height())));
    });

    ListView = new QTreeWidget(this);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(Owner.MultiSelect ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->header()->setSectionsClickable(true);
    EditFilename = new QLineEdit(this);
    ComboBoxFilter = new QComboBox(this);
    ButtonImport = new QPushButton(TranslatedText("Import"), this);
    ButtonImport->setDefault(true);
    ButtonCancel = new QPushButton(TranslatedText("Cancel"), this);

    GroupBoxPreview = new QGroupBox(TranslatedText("Preview"), this);
    ImageNoPreview = new QLabel(GroupBoxPreview);
    ImageNoPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
    PreviewView = new QLabel(GroupBoxPreview);
    PreviewView->setFixedSize(kPreviewWidth, kPreviewHeight);
    PreviewView->setAlignment(Qt::AlignCenter);
    LabelWidth = new QLabel(GroupBoxPreview);
    LabelHeight = new QLabel(GroupBoxPreview);
    CheckBoxShowPreview = new QCheckBox(TranslatedText("Show preview"), GroupBoxPreview);
    auto* previewLayout = new QGridLayout(GroupBoxPreview);
    // Both labels take the same grid cell. PreviewFile and ShowNoImage show one and hide the
    // other.
    previewLayout->addWidget(ImageNoPreview, 0, 0, 1, 2);
    previewLayout->addWidget(PreviewView, 0, 0, 1, 2);
    previewLayout->addWidget(LabelWidth, 1, 0);
    previewLayout->addWidget(LabelHeight, 1, 1);
    previewLayout->addWidget(CheckBoxShowPreview, 2, 0, 1, 2);

    GroupBoxPatient = new QGroupBox(TranslatedText("Patient data"), this);
    auto* patientLayout = new QGridLayout(GroupBoxPatient);
    const char* const patientLabels[] = {"Name", "Patient ID", "Date of birth", "Gender"};
    // Pointers to the members let one loop create the four fields. The order must match
    // patientLabels, or a field ends up beside the wrong caption.
    QLineEdit** patientEdits[] = {&EditPatientName, &EditPatientID, &EditDateOfBirth, &EditGender};
    for (int i = 0; i < 4; ++i) {
        *patientEdits[i] = new QLineEdit(GroupBoxPatient);
        (*patientEdits[i])->setReadOnly(true);
        patientLayout->addWidget(new QLabel(TranslatedText(patientLabels[i]), GroupBoxPatient), i, 0);
        patientLayout->addWidget(*patientEdits[i], i, 1);
    }
    ComboBoxImportAs = new QComboBox(this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(TranslatedText("Look in:"), this));
    top->addWidget(ComboBoxDir, 1);
    top->addWidget(SpeedButtonBack);
    top->addWidget(SpeedButtonLevelUp);
    top->addWidget(SpeedButtonView);
    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel(TranslatedText("Filename:"), this), 0, 0);
    bottom->addWidget(EditFilename, 0, 1);
    bottom->addWidget(ButtonImport, 0, 2);
    bottom->addWidget(new QLabel(TranslatedText("Files of type:"), this), 1, 0);
    bottom->addWidget(ComboBoxFilter, 1, 1);
    bottom->addWidget(ButtonCancel, 1, 2);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(ListView, 1);
    left->addLayout(bottom);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBoxPreview);
    right->addWidget(GroupBoxPatient);
    right->addSpacing(8);
    right->addWidget(new QLabel(TranslatedText("Import as:"), this));
    right->addWidget(ComboBoxImportAs);
    right->addStretch(1);
    auto* grip = new QSizeGrip(this);
    right->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    PreviewTimer.setSingleShot(true);
    PreviewTimer.setInterval(TRQImportPreviewQueue::kDelayMs);
    // Tick names the file that is due. Should it return an empty name, PreviewFile just clears the
    // preview.
    connect(&PreviewTimer, &QTimer::timeout, this, [this] { PreviewFile(Queue.Tick()); });

    // Filters.
    for (const std::string& filter : Owner.Filters) {
        Browser.AddFilter(filter);
        // The user sees the part before the bar: "Images|*.png" is listed as "Images". Without a
        // bar, find returns npos and the whole text is used. The browser gets the full filter in
        // the same order, so an index in the box is also the browser's filter index.
        ComboBoxFilter->addItem(ToQString(filter.substr(0, filter.find('|'))));
    }
    // "Import as".
    ImportAs = MakeImportAsEntries(Owner.AvailableTypes, Owner.AllowModalityAutoDetect);
    // Just the first entry is passed through the translator; the other texts are shown as
    // MakeImportAsEntries delivers them. The box keeps the order of ImportAs, which ChosenType
    // relies on.
    for (std::size_t i = 0; i < ImportAs.size(); ++i)
        ComboBoxImportAs->addItem(i == 0 ? TranslatedText(ImportAs[i].Text.c_str()) : ToQString(ImportAs[i].Text));
    // Layout: the patient group only for imports with patient data.
    GroupBoxPatient->setVisible(Owner.ImportPatientData);
    // "No image".
    QImage noImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    noImage.fill(palette().color(QPalette::Button));
    {
        // The inner scope ends the painter before the image is turned into a pixmap.
        QPainter painter(&noImage);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(noImage.rect(), Qt::AlignCenter, TranslatedText("No image"));
    }
    ImageNoPreview->setPixmap(QPixmap::fromImage(noImage));
    // An empty name puts the preview and the patient fields into their empty state before anything
    // is selected.
    PreviewFile(std::string());
    // Settings and the start folder.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1280, 1024);
    // Defaults for when no settings are read: centred on the screen, so on 1280 by 1024 the corner
    // is at 366, 335. The geometry set below raises smaller sizes to the minimum, so a height of
    // 353 becomes 500.
    Stored.Dialog = TRQSizeInfo((screen.width() - 548) / 2, (screen.height() - 353) / 2, 548, 353, false);
    Stored.Directory.clear();
    TRQIniWrapperPtr store = Owner.Store();
    if (store.Get() && !Owner.SettingsPath.empty())
        Stored.Read(*store, Owner.SettingsPath, screen.width(), screen.height(), ComboBoxFilter->count());
    setGeometry(Stored.Dialog.Left, Stored.Dialog.Top, std::max(Stored.Dialog.Width, 548),
                std::max(Stored.Dialog.Height, 500));
    CheckBoxShowPreview->setChecked(Stored.ShowPreview);
    if (ComboBoxFilter->count() > 0) {
        ComboBoxFilter->setCurrentIndex(Stored.FilterIndex);
        Browser.SetFilterIndex(Stored.FilterIndex);
    }
    // The filter is already set at this point, so the first listing uses it. Clearing the history
    // afterwards keeps the jump to the start folder from counting as a step that Back could undo.
    const std::string start = ImportStartFolder(Owner.Directory, Stored.Directory, Owner.ProgramFolder, FolderExists);
    Browser.GoToPath(start);
    Browser.ClearHistory();
    SetViewStyle(Stored.ViewStyle);
    Refresh();
    ComboBoxImportAs->setCurrentIndex(ImportAsIndexOf(ImportAs, Owner.ImportAsType));
    // A type given by the caller is fixed; the user can choose just when the caller left it
    // unknown.
    ComboBoxImportAs->setEnabled(Owner.ImportAsType == rqitUnknown);

    connect(ButtonImport, &QPushButton::clicked, this, [this] { ButtonImportClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { ItemDoubleClicked(item); });
    connect(ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) { ColumnClick(column); });
    // Tells typing from text the dialog sets itself: UpdateFileNameField switches TrackEdits off
    // around its own change. DecideImport receives the result as NameTyped.
    connect(EditFilename, &QLineEdit::textChanged, this, [this] {
        if (TrackEdits)
            NameTyped = true;
    });
    connect(ComboBoxFilter, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { Navigate([this, index] { Browser.SetFilterIndex(index); }); });
    connect(ComboBoxDir, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { Navigate([this, index] { Browser.GoToLocation(index); }); });
    connect(SpeedButtonBack, &QToolButton::clicked, this, [this] { Navigate([this] { Browser.GoBack(); }); });
    connect(SpeedButtonLevelUp, &QToolButton::clicked, this, [this] { Navigate([this] { Browser.GoUp(); }); });
    connect(CheckBoxShowPreview, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            PreviewFile(Previewed);
        else
            PreviewFile(std::string());
    });
    connect(ComboBoxImportAs, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ImportAsChanged(); });
}

// Makes SelectionChanged and RecordPlacement return at once if an event still reaches them while
// the form is being taken down.
TFormImportDialog::~TFormImportDialog() { Closing = true; }

TRQImageType TFormImportDialog::ChosenType() const
{
    return ImportAsTypeAt(ImportAs, ComboBoxImportAs->currentIndex());
}

// isVisibleTo asks whether the label itself is hidden, so the answer also holds before the dialog
// is on the screen, when isVisible would be false.
bool TFormImportDialog::ShowsImage() const { return PreviewView->isVisibleTo(GroupBoxPreview); }

// The first show ends the busy state that Execute began before building the form. Shown keeps a
// later show from ending it a second time, and it also lets RecordPlacement start recording.
void TFormImportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (Shown)
        return;
    Shown = true;
    EditFilename->setFocus();
    Owner.BusyEnd();
}

// The way out for import, cancel, closing the window and Abort, so settings are written however
// the dialog ends. Closing makes this happen once, even if done is called again. With an empty
// filter box currentIndex is -1, which is stored as 0.
void TFormImportDialog::done(int result)
{
    if (!Closing) {
        Closing = true;
        PreviewTimer.stop();
        Stored.Directory = Browser.GetCurrentPath();
        Stored.ShowPreview = CheckBoxShowPreview->isChecked();
        Stored.FilterIndex = std::max(0, ComboBoxFilter->currentIndex());
        TRQIniWrapperPtr store = Owner.Store();
        if (store.Get() && !Owner.SettingsPath.empty())
            Stored.Write(*store, Owner.SettingsPath);
    }
    QDialog::done(result);
}

void TFormImportDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        // An empty step makes Navigate a plain reload of the current folder, which also drops the
        // selection.
        Navigate([] {});
        return;
    }
    QDialog::keyPressEvent(event);
}

// Called on each move and resize. Events before the first show come from the constructor's own
// setup and are ignored, as are those after closing began.
void TFormImportDialog::RecordPlacement()
{
    if (!Shown || Closing)
        return;
    const QScreen* screen = this->screen();
    const int screenWidth = screen ? screen->geometry().width() : 1280;
    // A window as wide as the screen counts as maximized. Only the flag is set, so Stored.Dialog
    // keeps the last normal position and size.
    if (width() >= screenWidth || isMaximized()) {
        Stored.Dialog.Maximized = true;
        return;
    }
    // geometry() leaves out the window frame, and the constructor restores with setGeometry, so
    // the window does not creep by the height of its title bar from one run to the next.
    const QRect frame = geometry();
    Stored.Dialog = TRQSizeInfo(frame.left(), frame.top(), frame.width(), frame.height(), false);
}

void TFormImportDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    RecordPlacement();
}

void TFormImportDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    RecordPlacement();
}

// The one route for changing what is listed: the step moves the browser, then Refresh reads its
// new state. The selection is cleared with signals blocked, because SelectionChanged would
// otherwise run for entries that are about to go. The step runs before this returns, so callers
// may capture locals by reference.
void TFormImportDialog::Navigate(const std::function<void()>& step)
{
    CCursorGuard cursor;
    {
        const QSignalBlocker block(ListView);
        ListView->clearSelection();
    }
    Selected.clear();
    SelectedFolder.clear();
    step();
    Refresh();
}

// Rebuilds the location box, the list, the buttons and the name field from the browser's present
// state. The selection is emptied first, since its paths belong to the old listing.
void TFormImportDialog::Refresh()
{
    Selected.clear();
    SelectedFolder.clear();
    CurrentFolder = Browser.GetCurrentPath();
    // Locations sets this to the entry of the present folder; if it stays at -1 the box shows no
    // entry as current.
    int current = -1;
    const std::vector<IRQImportBrowser::TLocation> locations = Browser.Locations(current);
    {
        const QSignalBlocker block(ComboBoxDir);
        ComboBoxDir->clear();
        for (const auto& location : locations)
            ComboBoxDir->addItem(QString(location.Indent * 2, QLatin1Char(' ')) + ToQString(location.Text));
        ComboBoxDir->setCurrentIndex(current);
    }
    Listed.clear();
    ColumnSet = Browser.List(Listed);
    // The browser's own order is noted before FillList sorts Listed. ItemDoubleClicked passes this
    // number to OpenItem; taken after sorting, it would open another entry.
    for (std::size_t i = 0; i < Listed.size(); ++i)
        Listed[i].ListIndex = static_cast<int>(i);
    FillList();
    SpeedButtonBack->setEnabled(Browser.CanGoBack());
    SpeedButtonLevelUp->setEnabled(Browser.CanGoUp());
    UpdateFileNameField();
}

// Sorts Listed itself and then builds the rows from it, so each row's UserRole number is an index
// into the sorted list. Sorting Listed without rebuilding the rows would make these numbers point
// at other entries. Each column set has its own sort column and direction, and the stable sort
// leaves equal entries in their earlier order.
void TFormImportDialog::FillList()
{
    const int set = static_cast<int>(ColumnSet);
    std::stable_sort(Listed.begin(), Listed.end(), [&](const TRQImportListEntry& a, const TRQImportListEntry& b) {
        return CompareImportEntries(ColumnSet, Stored.SortColumn[set], Stored.SortAscending[set], a, b) < 0;
    });
    // Clearing the tree drops its selection. With signals let through, SelectionChanged would
    // empty Selected, which ColumnClick needs after this call.
    const QSignalBlocker block(ListView);
    ListView->clear();
    QStringList headers;
    for (const char* column : kColumns[set])
        if (column)
            headers << TranslatedText(column);
    ListView->setColumnCount(headers.size());
    ListView->setHeaderLabels(headers);
    for (std::size_t i = 0; i < Listed.size(); ++i) {
        const TRQImportListEntry& e = Listed[i];
        auto* item = new QTreeWidgetItem(ListView);
        item->setText(0, ToQString(e.Name));
        item->setIcon(0, style()->standardIcon(e.IsFile ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        switch (ColumnSet) {
        case icsFolder:
            item->setText(1, e.IsFile ? SizeText(e.Size) : QString());
            item->setText(2, ToQString(e.TypeText));
            item->setText(3, e.Modified > 0 ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(e.Modified))
                                                  .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                                            : QString());
            break;
        case icsDrives:
            item->setText(1, ToQString(e.TypeText));
            item->setText(2, SizeText(e.Size));
            item->setText(3, SizeText(e.FreeSpace));
            break;
        case icsNetwork: item->setText(1, ToQString(e.Comment)); break;
        }
    }
    UpdateSortMarks();
}

// Only draws the arrow in the header; the sorting itself is done in FillList.
void TFormImportDialog::UpdateSortMarks()
{
    const int set = static_cast<int>(ColumnSet);
    ListView->header()->setSortIndicatorShown(true);
    ListView->header()->setSortIndicator(Stored.SortColumn[set],
                                         Stored.SortAscending[set] ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFormImportDialog::ColumnClick(int column)
{
    const int set = static_cast<int>(ColumnSet);
    ImportColumnClick(Stored.SortColumn[set], Stored.SortAscending[set], column);
    // The paths are kept, not row numbers, because sorting gives the rows new numbers. Selected
    // itself stays as it was, so the files keep the order in which they were chosen and the
    // preview is not loaded again.
    const std::vector<std::string> keep = Selected;
    FillList();
    // The same entries stay selected.
    const QSignalBlocker block(ListView);
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView->topLevelItem(i);
        const TRQImportListEntry& e = Listed[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
        item->setSelected(std::find(keep.begin(), keep.end(), e.FullPath) != keep.end() ||
                          (!e.IsFile && e.FullPath == SelectedFolder && !SelectedFolder.empty()));
    }
}

// The values follow the order of the view menu: 0 is large icons and 3 is details, the one style
// with a column header. Styles 1 and 2 look alike here, both with small icons and no header.
void TFormImportDialog::SetViewStyle(int style)
{
    Stored.ViewStyle = TRQImportDialogSettings::ClampViewStyle(style);
    ListView->setHeaderHidden(Stored.ViewStyle != 3);
    ListView->setIconSize(Stored.ViewStyle == 0 ? QSize(32, 32) : QSize(16, 16));
}

// Brings Selected in line with the tree while keeping the order in which files were chosen. If
// Selected is a, b and the tree now reports b, c, then a is removed, b stays and c joins at the
// end. Of several selected folders the first one reported is kept.
void TFormImportDialog::SelectionChanged()
{
    if (Closing)
        return;
    std::vector<std::string> nowFiles;
    std::string nowFolder;
    for (QTreeWidgetItem* item : ListView->selectedItems()) {
        const TRQImportListEntry& e = Listed[static_cast<std::size_t>(item->data(0, Qt::UserRole).toInt())];
        if (e.IsFile)
            nowFiles.push_back(e.FullPath);
        else if (nowFolder.empty())
            nowFolder = e.FullPath;
    }
    // Files that lost the selection leave the list (and the preview).
    for (auto it = Selected.begin(); it != Selected.end();) {
        if (std::find(nowFiles.begin(), nowFiles.end(), *it) == nowFiles.end()) {
            if (*it == Previewed)
                PreviewFile(std::string());
            it = Selected.erase(it);
        } else {
            ++it;
        }
    }
    // Newly selected files join at the end and wait for their preview.
    for (const std::string& file : nowFiles) {
        if (std::find(Selected.begin(), Selected.end(), file) == Selected.end()) {
            Selected.push_back(file);
            // Starting a running timer begins the delay anew, so moving quickly through the list
            // does not load each file on the way.
            if (Queue.Select(file))
                PreviewTimer.start();
        }
    }
    SelectedFolder = nowFolder;
    UpdateFileNameField();
}

void TFormImportDialog::ItemDoubleClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int index = item->data(0, Qt::UserRole).toInt();
    // A copy, because Navigate leads to Refresh, which clears Listed while the entry is still in
    // use.
    const TRQImportListEntry entry = Listed[static_cast<std::size_t>(index)];
    if (entry.IsFile) {
        ButtonImportClick();
        return;
    }
    // The browser knows its entries by the order it listed them in.
    Navigate([this, entry] { Browser.OpenItem(entry.ListIndex); });
}

// Replaces whatever the user typed with the names of the selected files and resets NameTyped, so
// the latest action, typing or selecting, decides what is imported.
void TFormImportDialog::UpdateFileNameField()
{
    TrackEdits = false;
    EditFilename->setText(ToQString(ImportFileNameField(Selected)));
    TrackEdits = true;
    NameTyped = false;
}

void TFormImportDialog::ShowNoImage()
{
    PreviewView->clear();
    PreviewView->hide();
    ImageNoPreview->show();
    LabelWidth->setText(TranslatedText("Width") + ":");
    LabelHeight->setText(TranslatedText("Height") + ":");
    LabelWidth->setEnabled(false);
    LabelHeight->setEnabled(false);
    PreviewColour = false;
}

// Loads and shows one file at once, without the delay; an empty name clears picture and patient
// fields. Either way a waiting preview is dropped first, so that it cannot replace this result
// later.
void TFormImportDialog::PreviewFile(const std::string& fileName)
{
    PreviewTimer.stop();
    Queue.Cancel();
    if (fileName.empty()) {
        ShowNoImage();
        for (QLineEdit* edit : {EditPatientName, EditPatientID, EditDateOfBirth, EditGender})
            edit->clear();
        return;
    }
    Previewed.clear();
    // With the box off nothing is loaded, not even the patient data, and the callbacks are not
    // called.
    if (!CheckBoxShowPreview->isChecked())
        return;
    CCursorGuard cursor;
    CSafePtr<CImage> image;
    TPatientPtr patient;
    QImage picture;
    ++Requests;
    try {
        // The two callbacks exclude each other: with patient data wanted, only the one that also
        // delivers the patient is asked, even if it is not set.
        if (Owner.ImportPatientData) {
            if (Owner.OnGetPreviewImageWithPatient)
                Owner.OnGetPreviewImageWithPatient(&Owner, fileName, image, patient);
        } else if (Owner.OnGetPreviewImage) {
            Owner.OnGetPreviewImage(&Owner, fileName, image);
        }
        if (image.Get()) {
            image->SetOrientation(7);
            picture = ImportPreviewPicture(image.Get());
        }
    } catch (...) {
        // A file the caller cannot decode previews as "No image".
        picture = QImage();
        patient = TPatientPtr();
    }
    if (!picture.isNull()) {
        Previewed = fileName;
        // ImportPreviewPicture uses RGB32 for colour sources only, so the format tells whether the
        // source was in colour. It is read before the grey conversion, which makes a new picture
        // and leaves this one alone.
        PreviewColour = picture.format() == QImage::Format_RGB32;
        PreviewGrey = ImportAsForcesGrey(ChosenType());
        const QImage shown = PreviewGrey ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
        // The picture is fitted into the box with its proportions kept: 1800 by 1000 becomes 180
        // by 100. The labels below give the size of the unscaled picture.
        PreviewView->setPixmap(QPixmap::fromImage(
            shown.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        PreviewView->show();
        ImageNoPreview->hide();
        LabelWidth->setText(TranslatedText("Width") + ": " + QString::number(picture.width()));
        LabelHeight->setText(TranslatedText("Height") + ": " + QString::number(picture.height()));
        LabelWidth->setEnabled(true);
        LabelHeight->setEnabled(true);
    } else {
        ShowNoImage();
    }
    // Independent of the picture: a file whose image gave no preview can still fill the patient
    // fields.
    if (patient.Get()) {
        EditPatientName->setText(ToQString(patient->GetFullName(true)));
        EditPatientID->setText(ToQString(patient->GetPatientId()));
        const std::string birth = patient->GetValue("date_of_birth");
        const std::string shownBirth = IsoDateTextToDisplayText(birth);
        // A date that cannot be converted is shown as it was delivered, so the user still sees
        // what the file holds.
        EditDateOfBirth->setText(ToQString(shownBirth.empty() ? birth : shownBirth));
        EditGender->setText(ToQString(patient->GetValue("sex")));
    } else {
        for (QLineEdit* edit : {EditPatientName, EditPatientID, EditDateOfBirth, EditGender})
            edit->clear();
    }
}

void TFormImportDialog::ImportAsChanged()
{
    const bool grey = ImportAsForcesGrey(ChosenType());
    // A grey image looks the same with either choice, so while one is on view nothing is done.
    if (grey != PreviewGrey && (!ShowsImage() || PreviewColour)) {
        PreviewGrey = grey;
        if (!Previewed.empty())
            PreviewFile(Previewed);
    }
}

// Collects what the user typed, selected and chose, lets DecideImport judge it and acts on the
// answer. Apart from ikImport, each outcome leaves the dialog open for another try.
void TFormImportDialog::ButtonImportClick()
{
    TRQImportRequest request;
    request.AllowModalityAutoDetect = Owner.AllowModalityAutoDetect;
    request.ChosenType = ChosenType();
    request.NameTyped = NameTyped;
    request.TypedText = EditFilename->text().toStdString();
    request.CurrentFolder = CurrentFolder;
    request.SelectedFolder = SelectedFolder;
    request.SelectedFiles = Selected;
    request.MultiSelect = Owner.MultiSelect;
    request.ImportPatientData = Owner.ImportPatientData;
    TRQImportChecks checks;
    checks.FolderExists = FolderExists;
    checks.FileExists = FileExists;
    if (Owner.ImportPatientData && Owner.OnCheckImagePatientData) {
        // Asks the owner about one file after another and stops at the first one refused.
        // OnEndValidation is called in that case as well, so it pairs with OnBeginValidation.
        checks.CheckPatientData = [this](const std::vector<std::string>& files) {
            bool valid = true;
            if (Owner.OnBeginValidation)
                Owner.OnBeginValidation(&Owner);
            for (const std::string& file : files) {
                if (!valid)
                    break;
                Owner.OnCheckImagePatientData(&Owner, file, valid);
            }
            if (Owner.OnEndValidation)
                Owner.OnEndValidation(&Owner);
            return valid;
        };
    }
    checks.BusyStart = [this] { Owner.BusyStart(); };
    const TRQImportOutcome outcome = DecideImport(request, checks);
    switch (outcome.Kind) {
    // Neither this outcome nor ikOpenFolder calls BusyEnd, unlike the others. DecideImport must
    // therefore not have called BusyStart when it returns one of these two.
    case TRQImportOutcome::ikModalityMissing:
        ShowError(ImportOutcomeMessage(outcome, Translate));
        ComboBoxImportAs->setFocus();
        return;
    case TRQImportOutcome::ikOpenFolder:
        // Refresh, run by Navigate, also empties the name field, so a folder name typed there is
        // gone once the folder is open.
        Navigate([this, &outcome] { Browser.GoToPath(outcome.Folder); });
        EditFilename->setFocus();
        return;
    case TRQImportOutcome::ikImport:
        // The results go to the owner before done, because done ends the exec loop and Execute
        // then returns to the caller, who reads them.
        Owner.Files = outcome.Files;
        Owner.ImportAsType = ChosenType();
        Owner.Directory = CurrentFolder;
        Owner.BusyEnd();
        done(QDialog::Accepted);
        return;
    case TRQImportOutcome::ikCheckStopped:
        Owner.BusyEnd();
        return;
    default:
        // The busy state ends before the message, so that it does not last while the message waits
        // for the user.
        Owner.BusyEnd();
        ShowError(ImportOutcomeMessage(outcome, Translate));
        return;
    }
}

TRQImportDialog::TRQImportDialog() = default;
TRQImportDialog::~TRQImportDialog() = default;

// A wrapper set in IniWrapperOverride takes precedence over the one chosen by SaveSettingsTo. The
// result can be empty, so the form tests Get() before reading or writing.
TRQIniWrapperPtr TRQImportDialog::Store() const
{
    return IniWrapperOverride.Get() ? IniWrapperOverride : GetIniWrapper(SaveSettingsTo);
}

void TRQImportDialog::BusyStart()
{
    if (OnBusyStart)
        OnBusyStart(this);
}

void TRQImportDialog::BusyEnd()
{
    if (OnBusyEnd)
        OnBusyEnd(this);
}

// Shows the dialog and returns true only if the user accepted an import. Files is emptied at the
// start, so a cancelled run leaves no names from an earlier one. A call while the dialog is open
// returns false and changes nothing.
bool TRQImportDialog::Execute()
{
    if (form_)
        return false;
    Files.clear();
    BusyStart();
    bool result = false;
    try {
        // Declared before the form, so the browser is destroyed after it; the form holds a
        // reference to it all its life. A missing browser is thrown as an error to share the catch
        // below, which ends the busy state and returns false without a message.
        std::unique_ptr<IRQImportBrowser> browser = CreateBrowser ? CreateBrowser() : nullptr;
        if (!browser)
            throw std::runtime_error("no file browser");
        TFormImportDialog form(*this, *browser);
        form_ = &form;
        if (OnFormShown)
            QTimer::singleShot(0, &form, [this, &form] {
                if (OnFormShown)
                    OnFormShown(form);
            });
        result = form.exec() == QDialog::Accepted;
    } catch (...) {
        BusyEnd();
        result = false;
    }
    form_ = nullptr;
    return result;
}

// Closes an open dialog from outside. The code 3 is neither Accepted nor Rejected, so Execute
// returns false, while the settings are still written by done. The answer is true even when no
// dialog was open.
bool TRQImportDialog::Abort()
{
    if (form_)
        form_->done(3);
    return true;
}
