/*
 * Runs the modal print editor, in which pictures are laid out on a page that goes to a printer, to
 * the DICOM callbacks of Component or to the clipboard. ImageList with its thumbnails, the rows of
 * ImageTree and the images of PreviewDocument share one index. The constructor builds the widgets
 * and reads the settings text, AddImage fills the lists, and the first show sets placement, zoom
 * and the marks and scales stored per modality. Handlers carry changes between list, document and
 * view, while the Updating flag stops signals caused by the code itself. Closing stores the
 * placement and the grid.
 */
#include "printing/qt/FormPrintDialog.h"

#include "controls/qt/Cursors.h"
#include "controls/qt/QtText.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QPointer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <strings.h>

#include "controls/ToolbarOperations.h"
#include "controls/qt/DockableWindows.h"
#include "controls/qt/GridSelector.h"
#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "image/paint/DrawImage.h"
#include "metadata/ImageInfo.h"
#include "printing/HeaderFooter.h"
#include "printing/ImageInfoSelection.h"
#include "image/ImageFormatContainer.h"
#include "settings/DateTimeConv.h"
#include "printing/PrintSettings.h"
#include "printing/ScaleBox.h"
#include "printing/qt/FormSetupDialog.h"
#include "printing/qt/PreviewView.h"
#include <QFontInfo>
#include "printing/qt/QtPrintCanvas.h"
#include "printing/qt/QtPrintTarget.h"
#include "settings/AppInfo.h"
#include "settings/IniWrapper.h"
#include "settings/Translator.h"
#include "settings/ValueConversions.h"

namespace {

// The thumbnail of a picture: 150 pixels on its longer side.
CSafePtr<CImage> MakeThumbnail(const CSafePtr<CImage>& source)
{
    const CImage* image = source.Get();
    if (!image || image->width == 0 || image->height == 0) return CSafePtr<CImage>();
    QImage full = ImageToQImage(source.Get());
    if (full.isNull()) return CSafePtr<CImage>();
    const int w = static_cast<int>(image->width), h = static_cast<int>(image->height);
    // A picture of 600 x 300 becomes 150 x 75. The lower bound of 1 keeps a very narrow picture
    // from vanishing: for 1000 x 2 the integer division gives 150 * 2 / 1000 = 0, which is raised
    // to 1.
    const int tw = w > h ? 150 : std::max(1, 150 * w / h);
    const int th = w > h ? std::max(1, 150 * h / w) : 150;
    QImage small = full.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_BGR888);
    auto* thumb = new CImage(static_cast<unsigned>(tw), static_cast<unsigned>(th), 8, 3, CImage::TypeColour);
    // Rows are copied one at a time because QImage pads each scan line to a multiple of four
    // bytes: 150 pixels of three bytes need 450 bytes but take up 452. The count and the offset
    // are given in pixels, not bytes.
    for (int y = 0; y < th; ++y)
        thumb->WriteFramePixels(0, small.constScanLine(y), static_cast<unsigned>(tw), static_cast<unsigned>(y * tw));
    return CSafePtr<CImage>(thumb);
}

// The id may sit on the root of the information XML or on an "image" element below it. The root is
// asked first, and the result is empty when neither holds one.
std::string GuidOf(const std::string& xml)
{
    CSafePtr<CXmlTreeNode> root(new CXmlTreeNode);
    root->ParseXml(xml);
    std::string guid = GetImageGuid(root);
    if (guid.empty()) {
        tXmlTreeNodePtr child = root->GetChild("image");
        if (child.Get()) guid = GetImageGuid(child);
    }
    return guid;
}

// A tool window docked in the editor: its size goes through the main
// window's dock layout while it is docked.
class TEditorToolWindow : public TRQDockWidgetDockable {
public:
    // A short-lived adapter made on the stack around one load or save of a placement. It keeps
    // plain pointers and owns neither the main window nor the dock window.
    TEditorToolWindow(QMainWindow* owner, QDockWidget* window) : TRQDockWidgetDockable(owner, window), Owner(owner), Window(window) {}
    void SetWidth(int width) override
    {
        if (Window->isFloating())
            TRQDockWidgetDockable::SetWidth(width);
        else
            Owner->resizeDocks({Window}, {width}, Qt::Horizontal);
    }
    void SetHeight(int height) override
    {
        if (Window->isFloating())
            TRQDockWidgetDockable::SetHeight(height);
        else
            Owner->resizeDocks({Window}, {height}, Qt::Vertical);
    }

private:
    QMainWindow* Owner;
    QDockWidget* Window;
};

// The editor's "Tools" bar: docked on a side of the editor (it does not
// float); the floating values and the dock position are kept as given.
class TEditorToolBar : public IRQDockableWindow {
public:
    TEditorToolBar(QMainWindow* owner, QToolBar* bar) : Owner(owner), Bar(bar) {}
    TRQDockableKind GetDockableKind() const override { return rqdkToolbar; }
    int GetCurrentDock() const override { return static_cast<int>(Owner->toolBarArea(Bar)); }
    void SetCurrentDock(int dock) override
    {
        const auto area = static_cast<Qt::ToolBarArea>(dock);
        // The request is ignored when it asks for floating, names the side the bar already
        // occupies, or is a number that is no tool bar area. Without the second test the bar would
        // be added again to its own side and could change its place among the bars there.
        if (dock != kRQNoDock && area != Owner->toolBarArea(Bar) &&
            (area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea || area == Qt::LeftToolBarArea ||
             area == Qt::RightToolBarArea))
            Owner->addToolBar(area, Bar);
    }
    int GetFloatingLeft() const override { return FloatLeft; }
    int GetFloatingTop() const override { return FloatTop; }
    void SetFloatingPosition(int left, int top) override
    {
        FloatLeft = left;
        FloatTop = top;
    }
    int GetFloatingWidth() const override { return FloatWidth; }
    void SetFloatingWidth(int width) override { FloatWidth = width; }
    int GetDockPos() const override { return DockPos; }
    void SetDockPos(int position) override { DockPos = position; }
    int GetDockRow() const override { return DockRow; }
    void SetDockRow(int row) override { DockRow = row; }
    bool GetVisible() const override { return !Bar->isHidden(); }
    void SetVisible(bool visible) override { Bar->setVisible(visible); }

private:
    QMainWindow* Owner;
    QToolBar* Bar;
    // These values live as long as the adapter, not as long as the bar. LoadWindowPositions and
    // SaveFormSettings each make an adapter of their own, which starts from the values given here.
    int FloatLeft = 0, FloatTop = 0, FloatWidth = 375, DockPos = 25, DockRow = 0;
};

// The picture of the grid size button: a small 3 x 3 grid.
QImage GridButtonImage()
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(40, 40, 40));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cells start at 3, 9 and 15. A one-pixel outline of a rectangle 5 wide covers 6
            // pixels, so neighbouring cells touch without overlapping, and the last one ends at
            // pixel 20 of an image whose pixels run from 0 to 21.
            painter.fillRect(3 + i * 6, 3 + j * 6, 5, 5, QColor(255, 255, 255));
            painter.drawRect(3 + i * 6, 3 + j * 6, 5, 5);
        }
    return image;
}

// Docks in the order the stored placements number them: 1 top, 2 left,
// 3 right, 4 bottom.
constexpr int kTopDock = Qt::TopDockWidgetArea, kLeftDock = Qt::LeftDockWidgetArea,
              kRightDock = Qt::RightDockWidgetArea, kBottomDock = Qt::BottomDockWidgetArea;

}  // namespace

// The order in the body matters. The document and its callbacks exist before BuildWindow, which
// hands the document to the view, and ApplySettingsAtCreate comes last because it writes to the
// document, the setup dialog, the scale box and the view. Whatever depends on the images waits for
// showEvent, since AddImage can run only after construction. Without a parent the active window is
// taken, so that the editor opens above it.
TFormPrintDialog::TFormPrintDialog(TRQPrintDialog& component, QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()), Component(component), Mode(component.PrintMode),
      PageColor(component.BackGroundColor)
{
    setWindowTitle(TranslatedText("Print Editor"));
    setObjectName("TFormPrintDialog");
    setMinimumSize(600, 460);
    setSizeGripEnabled(true);
    PreviewDocument = std::make_unique<TPreviewDocument>(PageColor);
    PreviewDocument->ProductName = GetRQAppInfo().GetProductName();
    PreviewDocument->OnImageVisibility = [this](int index, bool visible) {
        if (index >= 0 && index < ImageTree->topLevelItemCount()) {
            // Setting a check state emits itemChanged just as a click does. While Updating is set,
            // OnItemChanged returns at once, so a visibility change that came from the document is
            // not sent back to it.
            Updating = true;
            ImageTree->topLevelItem(index)->setCheckState(0, visible ? Qt::Checked : Qt::Unchecked);
            Updating = false;
        }
    };
    PreviewDocument->OnImageResized = [this](int index) {
        // The scale box belongs to the selected image, so resizing another one leaves its text
        // alone.
        if (GetSelectedImage() == index) ShowScale(GetSelectedImageScale());
    };
    PreviewDocument->OnAskYesNo = [this](const std::string& text) {
        return QMessageBox::warning(this, TranslatedText("Warning"), QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::Yes) == QMessageBox::Yes;
    };
    PreviewDocument->OnShowError = [this](const std::string& text) {
        QMessageBox::critical(this, TranslatedText("Error"), QString::fromStdString(text));
    };
    BuildWindow();
    ApplySettingsAtCreate();
}

TFormPrintDialog::~TFormPrintDialog()
{
    // The document drops its pointer first, because it is a member and outlives this body: it must
    // not be left pointing at the deleted view.
    if (PreviewDocument) PreviewDocument->SetView(nullptr);
    // The view is a child widget, which would only go after the document it
    // refers to: it goes first.
    delete PreviewView;
    PreviewView = nullptr;
}

// Finds an action by the object name that BuildWindow gave it. The result is null for an unknown
// name, which is why callers test it before use. Renaming an action in BuildWindow therefore
// switches off the code that looks it up, with no compile error.
QAction* TFormPrintDialog::Action(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TFormPrintDialog::BuildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Main = new QMainWindow(this);
    // A main window is a top-level window of its own unless told otherwise.
    Main->setWindowFlags(Qt::Widget);
    layout->addWidget(Main);

    // The dialog is the parent of each action, which is what lets Action find it by name, whether
    // or not a menu or bar shows it. An empty hint leaves the tool tip that Qt derives from the
    // caption.
    auto makeAction = [this](const char* name, const char* caption, const char* hint) {
        auto* action = new QAction(TranslatedText(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        if (hint && *hint) action->setToolTip(TranslatedText(hint));
        return action;
    };
    QAction* print = makeAction("ActionPrint", "Print", "Print");
    QAction* close = makeAction("ActionClose", "Close", "Close");
    QAction* fit = makeAction("ActionFitPage", "Fit To Page", "Fit To Page");
    QAction* zoomIn = makeAction("ActionZoomIn", "Zoom In", "");
    QAction* zoomOut = makeAction("ActionZoomOut", "Zoom Out", "Zoom out");
    QAction* copy = makeAction("ActionCopyToClipboard", "Copy to Clipboard", "");
    QAction* pageSetup = makeAction("ActionPageSetup", "Page Setup", "Page Setup");
    QAction* headerFooter = makeAction("ActionHeaderFooter", "Header and Footer", "Header and Footer");
    QAction* originalSize = makeAction("ActionOriginalSize", "Original Size", "Image To Original Size");
    QAction* zoom = makeAction("ActionZoom", "Zoom", "Zoom");
    zoom->setCheckable(true);
    connect(pageSetup, &QAction::triggered, this, [this] { PageSetup(); });
    connect(headerFooter, &QAction::triggered, this, [this] { HeaderFooterSetup(); });
    connect(originalSize, &QAction::triggered, this, [this] { OriginalSize(); });
    connect(zoom, &QAction::triggered, this, [this] { ToggleZoomMode(); });
    // Header and footer can be edited from here in the Windows print mode only, although
    // UpdateHeaderFooter also builds them for the free DICOM layout.
    headerFooter->setEnabled(Mode == PM_WINDOWS_PRINT_MODE);
    QAction* gridMode = makeAction("ActionGridMode", "DICOM Layout", "Toggle Grid Mode");
    gridMode->setCheckable(true);
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, [this] { PrintPage(); });
    connect(close, &QAction::triggered, this, [this] { reject(); });
    connect(fit, &QAction::triggered, this, [this] { FitPage(); });
    connect(zoomIn, &QAction::triggered, this, [this] { ZoomStep(true); });
    connect(zoomOut, &QAction::triggered, this, [this] { ZoomStep(false); });
    connect(copy, &QAction::triggered, this, [this] { CopyToClipboard(); });
    connect(gridMode, &QAction::triggered, this, [this] {
        // A checkable action has already flipped its tick when this runs. The member GridMode
        // decides which way to go, and EnterGridLayout and LeaveGridLayout then set the tick to
        // match it.
        if (Mode != PM_DICOM_PRINT_MODE) return;
        if (GridMode)
            LeaveGridLayout();
        else
            EnterGridLayout();
    });

    // Menus.
    QMenu* file = Main->menuBar()->addMenu(TranslatedText("File"));
    file->addAction(print);
    file->addSeparator();
    file->addAction(close);
    QMenu* edit = Main->menuBar()->addMenu(TranslatedText("Edit"));
    edit->addAction(copy);

    // The page.
    Scroll = new QScrollArea(Main);
    Scroll->setObjectName("ScrollBoxEditor");
    Scroll->installEventFilter(this);
    Scroll->setToolTip(TranslatedText("Print"));
    Scroll->setAlignment(Qt::AlignCenter);
    Scroll->setBackgroundRole(QPalette::Dark);
    {
        const QColor top = TQtPrintCanvas::ToQColor(Component.TopColor), bottom = TQtPrintCanvas::ToQColor(Component.BottomColor);
        QPalette palette = Scroll->palette();
        QLinearGradient gradient(0, 0, 0, 1);
        // In object mode the gradient's coordinates run from 0 to 1 over the painted area, so the
        // line from (0, 0) to (0, 1) covers the full height whatever size the scroll area has.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        palette.setBrush(QPalette::Dark, QBrush(gradient));
        palette.setBrush(QPalette::Window, QBrush(gradient));
        Scroll->setPalette(palette);
        Scroll->viewport()->setPalette(palette);
        Scroll->viewport()->setAutoFillBackground(true);
    }
    PreviewView = new TPreviewView(PageColor);
    PreviewView->setObjectName("PreviewView");
    // The scroll area becomes the parent of the view. It is told not to resize it, because the
    // size of the view follows from the page and the zoom, and scroll bars are needed once that
    // size exceeds the area.
    Scroll->setWidget(PreviewView);
    Scroll->setWidgetResizable(false);
    Main->setCentralWidget(Scroll);
    // View and document now point at each other. The destructor has to undo both links, so another
    // link added here needs its counterpart there.
    PreviewView->SetDocument(PreviewDocument.get());
    PreviewDocument->SetView(PreviewView);
    PreviewView->ImageSelected = [this](int index) { PreviewImageSelected(index); };
    // The view asks for the box's index and the last zoom through these callbacks instead of
    // keeping copies, and reports a step it made through OnZoomed. ComboBoxZoom is created further
    // down, so none of them may be called before the tool bar is built.
    PreviewView->GetZoomBoxIndex = [this] { return ComboBoxZoom->currentIndex(); };
    PreviewView->GetLastZoom = [this] { return LastZoomValue; };
    PreviewView->OnZoomed = [this](int index) {
        QSignalBlocker block(ComboBoxZoom);
        ComboBoxZoom->setCurrentIndex(index);
    };

    // The tool bar.
    ToolsBar = Main->addToolBar(TranslatedText("Tools"));
    ToolsBar->setObjectName("TBToolbarSetup");
    ToolsBar->addAction(close);
    ToolsBar->addAction(print);
    ToolsBar->addSeparator();
    ToolsBar->addAction(pageSetup);
    ToolsBar->addAction(headerFooter);
    ToolsBar->addSeparator();
    ToolsBar->addAction(originalSize);
    ToolsBar->addAction(fit);
    ToolsBar->addSeparator();
    // The zoom mode, or zoom steps on a touch panel.
    if (Component.GetTouchPanelMode()) {
        ToolsBar->addAction(zoomIn);
        ToolsBar->addAction(zoomOut);
    } else {
        ToolsBar->addAction(zoom);
    }
    ToolsBar->addWidget(new QLabel(TranslatedText(" Zoom: ")));
    ComboBoxZoom = new QComboBox;
    ComboBoxZoom->setObjectName("ComboBoxZoom");
    ComboBoxZoom->setEditable(true);
    // A factor of 0.5 is listed as "50%". Rounding is needed because a product such as 1.1 * 100
    // is not exactly 110 in floating point.
    for (double factor : preview::ZoomList) ComboBoxZoom->addItem(QString::number(std::lround(factor * 100)) + "%");
    ToolsBar->addWidget(ComboBoxZoom);
    ComboBoxZoom->setInsertPolicy(QComboBox::NoInsert);
    // The activated signal is emitted for a choice made by the user and not when code sets the
    // index, so the places that update the box do not zoom a second time.
    connect(ComboBoxZoom, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        LastZoomValue = preview::ZoomBoxFactor(ComboBoxZoom->currentText().toStdString());
        PreviewView->ZoomManual(LastZoomValue);
    });
    ComboBoxZoom->installEventFilter(this);
    ComboBoxZoom->lineEdit()->installEventFilter(this);
    ToolsBar->addSeparator();
    ToolsBar->addWidget(new QLabel(TranslatedText("Scale:") + " 1:"));
    ComboBoxScale = new QComboBox;
    ComboBoxScale->setObjectName("ComboBoxScale");
    ComboBoxScale->setEditable(true);
    ComboBoxScale->setMaxVisibleItems(15);
    ComboBoxScale->setMinimumContentsLength(8);
    // Typed scales join the list through EnterScale only.
    ComboBoxScale->setInsertPolicy(QComboBox::NoInsert);
    ToolsBar->addWidget(ComboBoxScale);
    connect(ComboBoxScale, &QComboBox::activated, this, [this](int) { ApplyScaleBox(); });
    // Enter is taken before the line edit and the box see it: the box hands
    // a key its line edit ignored back to it, which would enter twice.
    ComboBoxScale->installEventFilter(this);
    ComboBoxScale->lineEdit()->installEventFilter(this);
    // The bar stays docked on one of the editor's sides.
    ToolsBar->setFloatable(false);

    // The DICOM layout bar gets a row of its own, so that a narrow editor
    // does not fold its grid picker away.
    Main->addToolBarBreak();
    LayoutBar = Main->addToolBar(TranslatedText("DICOM Layout"));
    LayoutBar->setObjectName("TBDICOMLayoutToolbar");
    LayoutBar->addAction(gridMode);
    RQGridSelector = new TRQGridSelector;
    RQGridSelector->setObjectName("RQGridSelector");
    RQGridSelector->SetStyle(gssFlat);
    RQGridSelector->SetUpImage(GridButtonImage());
    RQGridSelector->setFixedSize(28, 28);
    RQGridSelector->setToolTip(TranslatedText("Set Grid Size"));
    // The picker stays disabled until EnterGridLayout enables it, and LeaveGridLayout disables it
    // again.
    RQGridSelector->setEnabled(false);
    RQGridSelector->OnSizeSelected = [this](TRQGridSelector*, int columns, int rows) { GridSizeSelected(columns, rows); };
    LayoutBar->addWidget(RQGridSelector);
    LayoutBar->setVisible(Mode == PM_DICOM_PRINT_MODE);
    gridMode->setEnabled(Mode == PM_DICOM_PRINT_MODE);

    // The image list with the preview of the selected image.
    ImagesDock = new QDockWidget(TranslatedText("Images"), Main);
    ImagesDock->setObjectName("TBToolWindowImageList");
    ImagesDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Closable: the user can hide the tool windows (View > Show/Hide ...
    // brings them back); a dock window that is not closable would leave its
    // View entry disabled.
    ImagesDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                            QDockWidget::DockWidgetFloatable);
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    ImageTree = new QTreeWidget;
    ImageTree->setObjectName("ImageSelector");
    ImageTree->setColumnCount(1);
    ImageTree->setHeaderLabels({TranslatedText("Images")});
    ImageTree->setRootIsDecorated(false);
    ImageTree->setIconSize(QSize(48, 48));
    ImageTree->setMinimumWidth(230);
    panelLayout->addWidget(ImageTree, 1);
    ImagePreview = new QLabel;
    ImagePreview->setObjectName("ImagePreview");
    ImagePreview->setFixedHeight(200);
    ImagePreview->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(ImagePreview);
    ImagesDock->setWidget(panel);
    Main->addDockWidget(Qt::RightDockWidgetArea, ImagesDock);
    QMenu* view = Main->menuBar()->addMenu(TranslatedText("View"));
    QAction* toggleImages = ImagesDock->toggleViewAction();
    toggleImages->setText(TranslatedText("Show/Hide Image List"));
    toggleImages->setObjectName("ActionToggleImageList");
    view->addAction(toggleImages);
    QDockWidget* infoDock = InfoDock = new QDockWidget(TranslatedText("Image Information"), Main);
    infoDock->setObjectName("TBToolWindowImageInfoList");
    infoDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    infoDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
    InfoTree = new QTreeWidget;
    InfoTree->setObjectName("ImageInformation");
    InfoTree->setColumnCount(1);
    InfoTree->setHeaderLabels({TranslatedText("Image Information")});
    InfoTree->setRootIsDecorated(false);
    InfoTree->setMinimumWidth(230);
    infoDock->setWidget(InfoTree);
    Main->addDockWidget(Qt::RightDockWidgetArea, infoDock);
    QAction* toggleInfo = infoDock->toggleViewAction();
    toggleInfo->setText(TranslatedText("Show/Hide Image Info"));
    toggleInfo->setObjectName("ActionToggleImageInfo");
    view->addAction(toggleInfo);
    // A tool window let go outside the docks (or floating when the editor
    // opens) shows as a window of its own: keep it in the editor's layer.
    ImagesDock->installEventFilter(this);
    infoDock->installEventFilter(this);
    // Item views receive mouse presses and tool tip requests on their viewport and not on the tree
    // itself, so eventFilter has to watch the viewports.
    InfoTree->viewport()->installEventFilter(this);
    ImageTree->viewport()->installEventFilter(this);
    connect(InfoTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnInfoItemChanged(item); });
    connect(ImageTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
    connect(ImageTree, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(PreviewView, &TPreviewView::Resized, this, [this] { CenterPreviewView(); });

    // One setup dialog serves the whole life of the editor and both of its tabs. Its Font and
    // FontColor carry the header font between runs. In the DICOM mode its page tab is hidden,
    // because PageSetup takes the size from a callback there.
    Setup = new TFormSetupDialog(this);
    Setup->SetPrintDialog(&Component);
    Setup->SetPageSetupVisible(Mode == PM_WINDOWS_PRINT_MODE);
}

// The values are read from the text as it was handed in, and the completed text is stored only
// afterwards, so a size that CompletePrintSettings fills in is not applied here. The setup dialog
// also receives the uncompleted text at this point. It gets the current one each time PageSetup or
// HeaderFooterSetup opens it.
void TFormPrintDialog::ApplySettingsAtCreate()
{
    const TPrintSettingsValues values = ReadPrintSettings(Component.GetSettingsXml());
    // A size of 0 stands for a missing or unusable value and leaves the page size the document
    // already has.
    if (values.PaperWidthMm > 0.0) PreviewDocument->SetPageWidth(values.PaperWidthMm);
    if (values.PaperHeightMm > 0.0) PreviewDocument->SetPageHeight(values.PaperHeightMm);
    // Only a wholly empty settings text falls back to Portrait. A text that exists but names no
    // orientation leaves this empty, and PrintOn then keeps the orientation of the printer, as it
    // does for Portrait.
    OrientationText = values.Orientation.empty() && Component.GetSettingsXml().empty() ? "Portrait" : values.Orientation;
    if (Mode == PM_DICOM_PRINT_MODE) {
        if (values.HorizontalSlots > 0) GridColumns = values.HorizontalSlots;
        if (values.VerticalSlots > 0) GridRows = values.VerticalSlots;
    }
    QFont font(QString::fromStdString(values.Font.Name));
    font.setPointSize(values.Font.Size);
    font.setBold(values.Font.Bold);
    font.setItalic(values.Font.Italic);
    font.setUnderline(values.Font.Underline);
    font.setStrikeOut(values.Font.StrikeOut);
    Setup->Font = font;
    Setup->FontColor = values.Font.Color;
    Setup->SetSettingsXml(Component.GetSettingsXml());
    PreviewDocument->SetHeaderFooterFont(values.Font);
    Component.SetSettingsXml(CompletePrintSettings(Component.GetSettingsXml()));
    // This has to follow the completion of the text: ReadAddedScales returns nothing while the
    // settings text is empty, and the base factors are read from the same text.
    FillScaleBox();
    PreviewView->UpdateView();
}

// Takes over page size and orientation once the setup dialog's text is stored in Component.
// AfterSetup therefore has to store that text before it calls this. Missing sizes again keep the
// current ones.
void TFormPrintDialog::ApplyPageSettings()
{
    const TPrintSettingsValues values = ReadPrintSettings(Component.GetSettingsXml());
    if (values.PaperWidthMm > 0.0) PreviewDocument->SetPageWidth(values.PaperWidthMm);
    if (values.PaperHeightMm > 0.0) PreviewDocument->SetPageHeight(values.PaperHeightMm);
    OrientationText = values.Orientation;
    PreviewView->UpdateView();
}

bool TFormPrintDialog::AddImage(const TRQBitmapPtr& image)
{
    if (!image.Get()) return false;
    const CImage* picture = image->Bitmap.Get();
    if (!picture || picture->width == 0 || picture->height == 0) {
        QMessageBox::warning(this, TranslatedText("Warning"), TranslatedText("An image without pixels cannot be printed."));
        return false;
    }
    // Two records of the picture exist from here on. The document receives the caller's record
    // with the full picture for painting and printing, while ImageList keeps this copy, whose
    // bitmap is only the thumbnail. The chosen information items are changed in the copy, so the
    // caller's record is not touched by the check marks.
    TRQBitmapPtr copy(new TRQBitmap);
    copy->BitmapType = image->BitmapType;
    copy->ImageXml = image->ImageXml;
    copy->SelectionXml = image->SelectionXml;
    copy->Number = image->Number;
    copy->Bitmap = MakeThumbnail(image->Bitmap);
    const int index = static_cast<int>(ImageList.size());
    ResetImageInfoSelection(*copy);
    // The document is asked before anything is listed. If it refuses the image, ImageList,
    // ScoutFlags and the tree are still unchanged, and the shared index stays in step.
    if (!PreviewDocument->AddImage(image, index)) return false;
    ImageList.push_back(copy);
    ScoutFlags.push_back(false);
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(ImageSelectorCaption(*copy)));
    const QImage thumb = ImageToQImage(copy->Bitmap.Get());
    if (!thumb.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(thumb)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The first image starts ticked and selected, the others unticked.
    Updating = true;
    item->setCheckState(0, index == 0 ? Qt::Checked : Qt::Unchecked);
    ImageTree->addTopLevelItem(item);
    if (index == 0) ImageTree->setCurrentItem(item);
    Updating = false;
    // The signal handler was held off while the tick was set, so the visibility it would have
    // passed on is set here directly.
    PreviewDocument->SetImageVisible(index, index == 0);
    return true;
}

// Ids are compared without regard to case, and an image without an id is passed over. The first
// match is selected and becomes the only ticked image. When nothing matches, ticks and selection
// stay as they are.
void TFormPrintDialog::SelectImageById(const std::string& guid)
{
    if (guid.empty()) return;
    for (int i = 0; i < static_cast<int>(ImageList.size()); ++i) {
        const std::string own = GuidOf(ImageList[static_cast<std::size_t>(i)]->ImageXml);
        if (!own.empty() && strcasecmp(own.c_str(), guid.c_str()) == 0) {
            SelectImage(i);
            return;
        }
    }
}

void TFormPrintDialog::SetInitialPaperSize(double width, double height)
{
    // Both sides have to be usable. If either is 1 or less, neither is taken and the size from the
    // settings stays.
    if (width > 1.0 && height > 1.0) {
        PreviewDocument->SetPageWidth(width);
        PreviewDocument->SetPageHeight(height);
    }
}

void TFormPrintDialog::SetMaxDicomBitmapSize(int width, int height)
{
    // A size with a side of 100 or less is ignored as a whole. Otherwise each side is capped on
    // its own: 5000 x 3000 becomes 4095 x 3000.
    if (width > 100 && height > 100) {
        PreviewDocument->MaxDICOMWidth = std::min(width, 4095);
        PreviewDocument->MaxDICOMHeight = std::min(height, 4095);
    }
}

bool TFormPrintDialog::RunModal()
{
    // Set to true by PrintOn, by PrintDicom and also by CopyToClipboard, so the caller gets true
    // when the page was merely copied.
    PrintedSomething = false;
    // The program's tool windows (image control, navigator...) stay above
    // the other windows; the modal editor, which blocks them, goes above
    // them so that they do not cover its page. Its own dialogs are its
    // children and come above it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    exec();
    return PrintedSomething;
}

void TFormPrintDialog::CloseEditor()
{
    reject();
}

// The divisor is the page height in screen pixels: millimetres times 0.03937 inches per
// millimetre, times the screen resolution, times the zoom factor. Multiplying by 90 instead of 100
// leaves a tenth of the height as margin. With 96 dpi, factor 1, a 297 mm page and 800 pixels, the
// page is about 1122.5 pixels high, fit is about 0.713 and the result is 64.
int TFormPrintDialog::InitialZoomPercent(int scrollHeight, double pageHeightMm)
{
    double fit = scrollHeight / (TPreviewScreen::FScreenDPI * TPreviewScreen::FZoomFactor * pageHeightMm * 0.03937007874015748);
    // The negated comparison also catches NaN, for which a plain "less than" test would be false.
    // The substitute 0.12 gives 10 percent after truncation, which is the lowest zoom
    // ApplyZoomText accepts.
    if (!(fit >= 0.1)) fit = 0.12;
    return static_cast<int>(std::trunc(fit * 90));
}

void TFormPrintDialog::LoadWindowPositions()
{
    // Without a settings path there is no store to read, and the null pointer makes the rest of
    // the method use the default placement.
    TRQIniWrapperPtr ini = Component.SettingsPath.empty() ? TRQIniWrapperPtr() : GetIniWrapper(rqiwXml);
    // The tool windows and the tool bar, when all their keys are stored.
    if (ini.Get()) {
        const TRQToolbarSizeInfo toolWindow{0, 0, 240, 100, 3, 25, 0, true};
        const TRQToolbarSizeInfo toolBar{0, 0, 375, 42, 1, 25, 0, true};
        TRQToolbarSizeInfo info;
        if (ini->ReadToolbarSizeInfo(Component.SettingsPath, "ImagesToolBar", info, toolWindow)) {
            TEditorToolWindow window(Main, ImagesDock);
            SetToolbarSizeInfo(&window, info, kTopDock, kLeftDock, kRightDock, kBottomDock);
        }
        if (ini->ReadToolbarSizeInfo(Component.SettingsPath, "ImageInformationToolBar", info, toolWindow)) {
            TEditorToolWindow window(Main, InfoDock);
            SetToolbarSizeInfo(&window, info, kTopDock, kLeftDock, kRightDock, kBottomDock);
        }
        // A tool window that floated comes back inside what the screen shows
        // (a window closed while it was dragged may lie partly beyond it).
        for (QDockWidget* window : {ImagesDock, InfoDock}) {
            if (!window->isFloating())
                continue;
            const QScreen* on = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (!on)
                continue;
            const QRect visible = on->availableGeometry();
            // The size is cut to the screen first, so that the moves below can bring opposite
            // edges inside together. On a screen whose pixels run from 0 to 1919, a window 300
            // wide at 1800 has its right edge at 2099. It is moved to end at 1919 and then starts
            // at 1620.
            QRect place(window->geometry().topLeft(), window->geometry().size().boundedTo(visible.size()));
            if (place.right() > visible.right())
                place.moveRight(visible.right());
            if (place.bottom() > visible.bottom())
                place.moveBottom(visible.bottom());
            if (place.left() < visible.left())
                place.moveLeft(visible.left());
            if (place.top() < visible.top())
                place.moveTop(visible.top());
            if (place != window->geometry())
                window->setGeometry(place);
        }
        if (ini->ReadToolbarSizeInfo(Component.SettingsPath, "ToolsToolBar", info, toolBar)) {
            TEditorToolBar bar(Main, ToolsBar);
            SetToolbarSizeInfo(&bar, info, kTopDock, kLeftDock, kRightDock, kBottomDock);
        }
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The stored placement, else 1450 x 1050 centred; kept on the screen.
    const QRect area = screen->availableGeometry();
    // These values serve when nothing is stored and may lie outside a small screen: with an
    // available height of 1040 the top becomes -5. The clamps below bring size and position back
    // inside.
    TRQSizeInfo placement((area.width() - 1450) / 2, (area.height() - 1050) / 2, 1450, 1050, false);
    if (ini.Get()) ini->ReadSizeInfo(Component.SettingsPath, "PrintDialog", placement, placement);
    resize(std::clamp(placement.Width, minimumWidth(), area.width()), std::clamp(placement.Height, minimumHeight(), area.height()));
    // The inner maximum keeps the upper limit from falling below the lower one, which std::clamp
    // does not allow. An editor 1920 wide on an area from 0 to 1919 would otherwise give the
    // limits 0 and -1.
    move(std::clamp(area.left() + placement.Left, area.left(), std::max(area.left(), area.right() - width())),
         std::clamp(area.top() + placement.Top, area.top(), std::max(area.top(), area.bottom() - height())));
    // Applied after the size and position, so that they remain the ones to return to when the
    // window is restored.
    if (placement.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// Gives a floating tool window the same stay-on-top flag as the editor, which RunModal raises.
// Nothing is done for a docked or hidden window, or while a mouse button is down, because new
// flags hide the window and would break off a drag.
void TFormPrintDialog::KeepFloatingToolWindowAbove(QDockWidget* window)
{
    if (!window->isFloating() || window->isHidden() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const bool above = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // This test also ends the cycle. The show below raises another Show event, eventFilter
    // schedules this method again, and that second call finds the flags equal and returns.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == above)
        return;
    // New window flags hide the window: show it again where it was.
    const QRect place = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
    window->setGeometry(place);
    window->show();
}

void TFormPrintDialog::setVisible(bool visible)
{
    // The stored placement is applied before the window first shows, so
    // that the editor opens at its size (and its first zoom fits it).
    if (visible && !Placed) {
        Placed = true;
        LoadWindowPositions();
    }
    QDialog::setVisible(visible);
}

void TFormPrintDialog::ApplyInitialZoom()
{
    // The initial zoom fits the page to the height the page area has in the
    // editor's size (at the zoom factor the view had when the editor
    // showed): lay the editor out first.
    if (layout()) layout()->activate();
    // The outer layout gives the inner main window its size, and its own layout then gives the
    // page area its height, so they are activated in this order before the height is read.
    if (Main->layout()) Main->layout()->activate();
    const double current = TPreviewScreen::FZoomFactor;
    // InitialZoomPercent divides by the static zoom factor, which zooming may have changed since
    // the editor showed. Putting back the value from that moment for one calculation gives the
    // same percentage for the same height, however often this is repeated.
    TPreviewScreen::FZoomFactor = ZoomFactorAtShow;
    const int percent = InitialZoomPercent(Scroll->height(), PreviewDocument->PageHeight);
    TPreviewScreen::FZoomFactor = current;
    LastZoomValue = percent * 0.01;
    int selected = -1;
    // Picks the last list entry that is not above the zoom, so a zoom of 0.64 between entries 0.5
    // and 0.75 would select 0.5. A zoom below the first entry gives -1, and one that no entry
    // exceeds keeps the current index.
    for (std::size_t i = 0; i < preview::ZoomList.size(); ++i) {
        if (preview::ZoomList[i] > LastZoomValue) {
            selected = static_cast<int>(i) - 1;
            break;
        }
        if (i + 1 == preview::ZoomList.size()) selected = ComboBoxZoom->currentIndex();
    }
    {
        QSignalBlocker block(ComboBoxZoom);
        // The index goes first because selecting an entry replaces the edit text. The exact
        // percentage, which need not be in the list, is written over it.
        ComboBoxZoom->setCurrentIndex(selected);
        ComboBoxZoom->setEditText(QString::number(percent) + "%");
    }
    PreviewView->ZoomManual(LastZoomValue);
}

void TFormPrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Everything below depends on the images and runs once, at the first show. Hiding the editor
    // and showing it again must not load the stored scales over the user's changes.
    if (Shown) return;
    Shown = true;
    PreviewDocument->OnError = [this](TRQError& error) { Component.HandleErrorMessage(error); };
    // Has to be taken before ApplyInitialZoom, which changes the zoom and would otherwise become
    // the basis of its own repetitions.
    ZoomFactorAtShow = TPreviewScreen::FZoomFactor;
    ApplyInitialZoom();
    // The window manager may give the editor its size (maximized, or a place
    // of its own) after it showed, sooner or later on a busy desktop: until
    // the user chooses a zoom, the first zoom is taken again when the editor
    // grows.
    AwaitMaximizedSize = true;
    // Set before the information items are loaded, because InfoContext passes the units on to the
    // texts made from them.
    PreviewDocument->SetPreviewUnits(Component.MeasurementUnit == "1" ? INCHES : CENTIMETERS);
    if (Mode == PM_WINDOWS_PRINT_MODE) {
        UpdateHeaderFooter();
        PreviewDocument->MoveElementsToPage();
    }
    // The grid is entered before the stored scales are read. EnterGridLayout sets the images to
    // scale 0, fitted to their slots, and the test on GridMode in the loop below then keeps a
    // stored scale from replacing that.
    if (Mode == PM_DICOM_PRINT_MODE && ReadPrintSettings(Component.GetSettingsXml()).GridModeOn) EnterGridLayout();
    if (!Component.SettingsPath.empty()) {
        // Each image starts with the check marks and scale last used for
        // its modality.
        for (int i = 0; i < static_cast<int>(ImageList.size()); ++i) {
            const double scale = LoadInformationSettings(i, 1.0);
            if (Mode == PM_WINDOWS_PRINT_MODE || !GridMode) PreviewDocument->SetImageScale(scale, i);
        }
    }
    UpdateImageVisibility();
    // The information list, the scale box and the picture preview all follow the selection, so the
    // first image is selected if none is. The guard holds back OnSelectionChanged, and the lines
    // after it do that work once.
    if (GetSelectedImage() < 0 && !ImageList.empty()) {
        Updating = true;
        ImageTree->setCurrentItem(ImageTree->topLevelItem(0));
        Updating = false;
        PreviewView->SetSelection(0);
    }
    ShowScale(GetSelectedImageScale());
    ShowImagePreview(GetSelectedImage());
    CenterPreviewView();
}

void TFormPrintDialog::resizeEvent(QResizeEvent* event)
{
    // The first growth in height takes the initial zoom again and ends the waiting, so that later
    // resizing by hand leaves the zoom alone. A mere change of width does not count, because the
    // zoom is fitted to the height.
    if (AwaitMaximizedSize && event->size().height() > event->oldSize().height()) {
        AwaitMaximizedSize = false;
        ApplyInitialZoom();
    }
    QDialog::resizeEvent(event);
    CenterPreviewView();
}

void TFormPrintDialog::CenterPreviewView()
{
    // The scroll area centres a page smaller than itself and scrolls a
    // larger one; only a refresh of its layout is needed.
    if (Scroll && PreviewView) Scroll->updateGeometry();
}

// Makes one image the only ticked and selected one. The ticks change under the Updating guard, so
// OnItemChanged does not run once for each row, and the document, scale box, preview and view are
// brought up to date together afterwards. An index outside the list is ignored.
void TFormPrintDialog::SelectImage(int index)
{
    if (index < 0 || index >= ImageTree->topLevelItemCount()) return;
    Updating = true;
    for (int i = 0; i < ImageTree->topLevelItemCount(); ++i) {
        ImageTree->topLevelItem(i)->setCheckState(0, i == index ? Qt::Checked : Qt::Unchecked);
        ImageTree->topLevelItem(i)->setSelected(false);
    }
    ImageTree->setCurrentItem(ImageTree->topLevelItem(index));
    Updating = false;
    UpdateImageVisibility();
    ShowScale(GetSelectedImageScale());
    ShowImagePreview(index);
    FillScaleBox();
    PreviewView->SetSelection(index);
    // Fitting to the page needs exactly one ticked image. In the grid layout the same action fits
    // the selected image to its slot, whatever the number of ticks.
    if (QAction* fit = Action("ActionFitPage")) fit->setEnabled(GetCheckedImageCount() == 1 || GridMode);
}

int TFormPrintDialog::GetCheckedImageCount() const
{
    int count = 0;
    for (int i = 0; i < ImageTree->topLevelItemCount(); ++i)
        if (ImageTree->topLevelItem(i)->checkState(0) == Qt::Checked) ++count;
    return count;
}

bool TFormPrintDialog::IsImageChecked(int index) const
{
    return index >= 0 && index < ImageTree->topLevelItemCount() &&
           ImageTree->topLevelItem(index)->checkState(0) == Qt::Checked;
}

// Works without the Updating guard on purpose of effect: a real change of the tick runs
// OnItemChanged, with the pairing of scouts and the rebuild of the header, just as a click would.
void TFormPrintDialog::SetImageChecked(int index, bool checked)
{
    if (index < 0 || index >= ImageTree->topLevelItemCount()) return;
    ImageTree->topLevelItem(index)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int TFormPrintDialog::GetSelectedImage() const
{
    QTreeWidgetItem* item = ImageTree->currentItem();
    // Clearing the selection leaves the tree's current item in place, so the current item counts
    // only if it is selected too. Callers read -1 as no selection.
    if (!item || !item->isSelected()) return -1;
    return ImageTree->indexOfTopLevelItem(item);
}

void TFormPrintDialog::UpdateImageVisibility()
{
    for (int i = 0; i < ImageTree->topLevelItemCount(); ++i) PreviewDocument->SetImageVisible(i, IsImageChecked(i));
    const int selected = GetSelectedImage();
    if (selected >= 0) {
        // The rows are rebuilt first, because ApplyInformationTexts takes the ticks from InfoTree
        // and would otherwise apply those of the image selected before.
        SetInfoList();
        ApplyInformationTexts(selected);
    }
}

// Gathers what the information texts depend on besides the record itself. Scale and physical width
// come from the selected image and are 0 when none is selected.
TImageInfoContext TFormPrintDialog::InfoContext() const
{
    TImageInfoContext context;
    context.Scale = GetSelectedImageScale();
    context.PhysicalWidth = GetSelectedImagePhysicalWidth();
    context.Units = PreviewDocument->GetPreviewUnits();
    context.ToothNumberSystem = static_cast<int>(Component.ToothNumberSystem);
    context.DicomPrintMode = Mode == PM_DICOM_PRINT_MODE;
    return context;
}

void TFormPrintDialog::SetInfoList()
{
    // Updating is a plain flag and no counter, and this method leaves it false. Do not call it, or
    // ShowImagePreview and UpdateImageVisibility which lead here, inside another guarded stretch:
    // the rest of that stretch would run unguarded.
    Updating = true;
    InfoTree->clear();
    const int index = GetSelectedImage();
    if (index >= 0) {
        const TRQBitmap& record = *ImageList[static_cast<std::size_t>(index)];
        for (const TImageInfoRow& row : GetImageInfoRows(record, InfoContext())) {
            auto* item = new QTreeWidgetItem;
            item->setText(0, QString::fromStdString(row.Caption));
            // The item's number travels with the row. OnInfoItemChanged, ApplyInformationTexts and
            // InfoTip read it back from this role, so the caption can be translated freely and the
            // order of the rows does not matter.
            item->setData(0, Qt::UserRole, row.Item);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, GetImageInfoSelection(record, row.Item) ? Qt::Checked : Qt::Unchecked);
            InfoTree->addTopLevelItem(item);
        }
    }
    Updating = false;
}

// InfoTree holds the rows of the selected image, so the index passed in has to be that of the
// selection. With another index the ticks of one image would be applied to a different one.
void TFormPrintDialog::ApplyInformationTexts(int index)
{
    if (index < 0 || index >= static_cast<int>(ImageList.size())) return;
    const TRQBitmap& record = *ImageList[static_cast<std::size_t>(index)];
    const TImageInfoContext context = InfoContext();
    for (int i = 0; i < InfoTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = InfoTree->topLevelItem(i);
        const int id = item->data(0, Qt::UserRole).toInt();
        PreviewDocument->SetPropertiesVisible(index, GetImageProperties(record, id, context),
                                              item->checkState(0) == Qt::Checked, id);
    }
}

void TFormPrintDialog::OnInfoItemChanged(QTreeWidgetItem* item)
{
    if (Updating || !item) return;
    const int index = GetSelectedImage();
    if (index < 0) return;
    TRQBitmap& record = *ImageList[static_cast<std::size_t>(index)];
    const int id = item->data(0, Qt::UserRole).toInt();
    const bool on = item->checkState(0) == Qt::Checked;
    const std::string modality = ImageModalityText(record);
    // A tick is remembered per modality and not per image, so the next editor starts all images of
    // this modality with it. A modality from which no usable key character remains is not stored,
    // but the tick still takes effect for the open editor.
    if (!Component.SettingsPath.empty() && !SanitizeKeyPart(modality).empty()) {
        if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get())
            ini->WriteBool(Component.SettingsPath, CheckListKey(modality, ImageInfoCaption(id)), on);
    }
    SetImageInfoSelection(record, id, on);
    PreviewDocument->SetPropertiesVisible(index, GetImageProperties(record, id, InfoContext()), on, id);
}

// Loads the ticks stored for the image's modality into its record and the document, and returns
// the scale stored for it. The caller applies the scale, because it must not be set in the grid
// layout. If there is no store or no usable modality, the ticks stay as they are and the given
// scale comes back.
double TFormPrintDialog::LoadInformationSettings(int index, double scale)
{
    if (Component.SettingsPath.empty() || index < 0 || index >= static_cast<int>(ImageList.size())) return scale;
    TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
    TRQBitmap& record = *ImageList[static_cast<std::size_t>(index)];
    const std::string modality = ImageModalityText(record);
    if (!ini.Get() || SanitizeKeyPart(modality).empty()) return scale;
    for (const TImageInfoRow& row : GetImageInfoRows(record, InfoContext())) {
        bool on = false;
        const std::string name = ImageInfoCaption(row.Item);
        // The earlier key is asked only when the current one holds nothing, so a newer choice
        // wins. With neither stored, the item ends up off.
        if (!ini->ReadBool(Component.SettingsPath, CheckListKey(modality, name), on, false))
            ini->ReadBool(Component.SettingsPath, EarlierCheckListKey(modality, name), on, false);
        SetImageInfoSelection(record, row.Item, on);
        PreviewDocument->SetPropertiesVisible(index, GetImageProperties(record, row.Item, InfoContext()), on, row.Item);
    }
    double stored = scale;
    const std::string raw = ImageModalityText(record);
    if (!ini->ReadFloat(Component.SettingsPath, ModalityScaleKey(raw), stored, scale))
        ini->ReadFloat(Component.SettingsPath, EarlierModalityScaleKey(raw), stored, scale);
    // A stored 0, as ApplyScaleBox writes for an image fitted to its slot, is no scale for the
    // free layout, so the given default is used instead. Negative, infinite and NaN values are
    // turned away in the same way.
    return stored > 0.0 && std::isfinite(stored) ? stored : scale;
}

void TFormPrintDialog::OnItemChanged(QTreeWidgetItem* item)
{
    if (Updating || !item) return;
    if (QAction* fit = Action("ActionFitPage")) fit->setEnabled(GetCheckedImageCount() == 1 || GridMode);
    const int index = ImageTree->indexOfTopLevelItem(item);
    PairSliceScouts();
    // Asked a second time because PairSliceScouts may have ticked a scout: one ticked image can
    // have become two, and fitting to the page then has to be disabled.
    if (QAction* fit = Action("ActionFitPage")) fit->setEnabled(GetCheckedImageCount() == 1 || GridMode);
    const int selected = GetSelectedImage();
    if (selected >= 0)
        PreviewView->SetSelection(index);
    else
        ShowImagePreview(-1);
    // Comes after the pairing, since the header texts depend on how many images are ticked and on
    // whether they belong to one patient.
    UpdateHeaderFooter();
    UpdateImageVisibility();
    ShowScale(GetSelectedImageScale());
    FillScaleBox();
}

// Ticks the scouts that belong to the image and returns the last one, or -1 if it has none. The
// guard keeps these ticks from calling OnItemChanged again while that handler is still at work.
int TFormPrintDialog::ActivateSlicescout(int index)
{
    int last = -1;
    Updating = true;
    for (int scout : SliceScoutsOf(ImageList, index)) {
        ImageTree->topLevelItem(scout)->setCheckState(0, Qt::Checked);
        last = scout;
    }
    Updating = false;
    return last;
}

// ScoutFlags remembers which ticked images have been dealt with. If image 0 has scout 2, ticking 0
// also ticks 2 and sets the flag of 0. When the user then unticks 2, image 0 is still flagged and
// 2 stays off. Unticking 0 clears its flag, so that ticking it again brings the scout back.
void TFormPrintDialog::PairSliceScouts()
{
    ScoutFlags.resize(ImageList.size(), false);
    // The check states are read as the loop goes, so a scout checked here is
    // handled like any other newly checked image when the loop reaches it.
    for (int i = 0; i < static_cast<int>(ImageList.size()); ++i) {
        const bool checked = IsImageChecked(i);
        if (checked && !ScoutFlags[static_cast<std::size_t>(i)]) {
            const int scout = ActivateSlicescout(i);
            ScoutFlags[static_cast<std::size_t>(i)] = true;
            if (scout >= 0) {
                PreviewDocument->SetImageVisible(scout, true);
                PreviewDocument->SetImagesNearEachOther(i, scout);
            }
        } else if (!checked && ScoutFlags[static_cast<std::size_t>(i)]) {
            ScoutFlags[static_cast<std::size_t>(i)] = false;
        }
    }
}

// Carries a selection made in the list to the page view, the preview and the scale box.
// PreviewImageSelected is the opposite direction, from the page to the list.
void TFormPrintDialog::OnSelectionChanged()
{
    if (Updating) return;
    const int index = GetSelectedImage();
    PreviewView->SetSelection(index);
    ShowImagePreview(index);
    ShowScale(GetSelectedImageScale());
    if (index >= 0) FillScaleBox();
}

void TFormPrintDialog::PreviewImageSelected(int index)
{
    // Without the guard the change in the list would call OnSelectionChanged, which would send the
    // same selection back to the view it came from.
    Updating = true;
    if (index >= 0 && index < ImageTree->topLevelItemCount()) {
        ImageTree->setCurrentItem(ImageTree->topLevelItem(index));
    } else {
        ImageTree->clearSelection();
    }
    Updating = false;
    ShowImagePreview(GetSelectedImage());
    ShowScale(GetSelectedImageScale());
    if (index >= 0) FillScaleBox();
}

void TFormPrintDialog::ShowImagePreview(int index)
{
    // Runs before the index is checked, so that the information list is emptied as well when no
    // image is selected.
    SetInfoList();
    if (index < 0 || index >= static_cast<int>(ImageList.size())) {
        ImagePreview->clear();
        return;
    }
    const QImage thumb = ImageToQImage(ImageList[static_cast<std::size_t>(index)]->Bitmap.Get());
    ImagePreview->setPixmap(QPixmap::fromImage(thumb));
}

// Without a selection the result is 0. ShowScale then leaves the box blank in the free layout, but
// shows "Fit to Slot" in the grid layout, where 0 has that meaning.
double TFormPrintDialog::GetSelectedImageScale() const
{
    const int index = GetSelectedImage();
    return index < 0 ? 0.0 : PreviewDocument->GetImageScale(index);
}

double TFormPrintDialog::GetSelectedImagePhysicalWidth() const
{
    const int index = GetSelectedImage();
    return index < 0 ? 0.0 : PreviewDocument->GetImagePhysicalWidth(index);
}

void TFormPrintDialog::ShowScale(double scale)
{
    QSignalBlocker block(ComboBoxScale);
    const int index = GetSelectedImage();
    // A full mouth series has no scale to choose, so the box is blank and disabled for it. The box
    // is enabled again as soon as another kind of picture, or none, is selected.
    const bool series = index >= 0 && ImageList[static_cast<std::size_t>(index)]->BitmapType == BT_FULL_MOUTH_SERIES;
    ComboBoxScale->setEnabled(!series);
    if (series) {
        ComboBoxScale->setEditText(QString());
    } else if (GridMode && scale == 0.0) {
        ComboBoxScale->setEditText(TranslatedText("Fit to Slot"));
    } else if (scale > 0.0) {
        std::string text;
        FloatToPlainText(text, 3, false, scale);
        ComboBoxScale->setEditText(QString::fromStdString(text));
    } else {
        ComboBoxScale->setEditText(QString());
    }
}

std::string TFormPrintDialog::SelectedModality() const
{
    const int index = GetSelectedImage();
    return index < 0 ? std::string() : ImageModalityText(*ImageList[static_cast<std::size_t>(index)]);
}

// Stored under the modality, so the last scale applied to one of its images becomes the starting
// scale of all its images in the next editor.
void TFormPrintDialog::SaveModalityScale(double scale)
{
    const std::string modality = SelectedModality();
    if (Component.SettingsPath.empty() || SanitizeKeyPart(modality).empty()) return;
    if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get())
        ini->WriteFloat(Component.SettingsPath, ModalityScaleKey(modality), scale);
}

void TFormPrintDialog::ApplyScaleBox()
{
    const int index = GetSelectedImage();
    if (index < 0) return;
    const std::string text = ComboBoxScale->currentText().trimmed().toStdString();
    if (text == kScaleSeparator) return;
    bool invalid = false;
    // "1:4" applies 4. A broken ratio such as "1:x" reports the error and goes on with 1.0. Text
    // that is no number reads 0, which in the grid layout means fitted to the slot, while in the
    // free layout it is replaced by 1.0 with a message.
    double scale = ParseScaleText(text, Translate("Fit to Slot"), &invalid);
    if (invalid) QMessageBox::critical(this, TranslatedText("Error"), TranslatedText("Given scale factor is invalid."));
    if (scale == 0.0 && GridMode) {
        PreviewDocument->SetImageScale(0.0, index);
    } else if (scale > 0.0 && std::isfinite(scale)) {
        ShowScale(scale);
        PreviewDocument->SetImageScale(scale, index);
    } else {
        scale = 1.0;
        PreviewDocument->SetImageScale(1.0, index);
        QMessageBox::critical(this, TranslatedText("Error"), TranslatedText("Scale factor must be higher than 0.\nImage is set to original size."));
    }
    // The image keeps the scale asked for, also where it reaches beyond the
    // page: the page shows, and the printer prints, what lies on the paper.
    if (isVisible()) SaveModalityScale(scale);
    // Shows what the document now holds for the image, which also replaces a typed ratio or an
    // unusable text by the resulting number.
    ShowScale(GetSelectedImageScale());
}

void TFormPrintDialog::EnterScale()
{
    // The value typed joins the list as a plain number (1:4 as 4).
    const std::string fit = Translate("Fit to Slot");
    bool invalid = false;
    // Read before ApplyScaleBox runs, because that call rewrites the text in the box and may turn
    // an unusable entry into 1.0, which would then look like a scale the user typed.
    const double value = ParseScaleText(ComboBoxScale->currentText().trimmed().toStdString(), fit, &invalid);
    ApplyScaleBox();
    if (invalid || !(value > 0.0) || !std::isfinite(value)) return;
    const std::string text = ScaleToText(value);
    std::vector<std::string> items;
    for (int i = 0; i < ComboBoxScale->count(); ++i) items.push_back(ComboBoxScale->itemText(i).toStdString());
    // A value that the list already offers, whether as a base factor or as an earlier typed scale,
    // is applied but not remembered again.
    if (ScaleBoxHasValue(items, value, fit)) return;
    WriteAddedScales(AddTypedScale(ReadAddedScales(SelectedModality()), text));
    FillScaleBox();
}

// Reads the keys scale0 to scale2 of the modality, newest first as AddTypedScale ordered them.
// Each number falls back to its earlier key separately, and empty entries are skipped, so the
// result may hold fewer than three.
std::vector<std::string> TFormPrintDialog::ReadAddedScales(const std::string& modality) const
{
    std::vector<std::string> scales;
    if (Component.GetSettingsXml().empty() || Component.SettingsPath.empty() || SanitizeKeyPart(modality).empty())
        return scales;
    TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml);
    if (!ini.Get()) return scales;
    for (int n = 0; n < kAddedScaleCount; ++n) {
        std::string value;
        if (!ini->ReadString(Component.SettingsPath, AddedScaleKey(modality, n), value, ""))
            ini->ReadString(Component.SettingsPath, EarlierAddedScaleKey(modality, n), value, "");
        if (!value.empty()) scales.push_back(value);
    }
    return scales;
}

void TFormPrintDialog::WriteAddedScales(const std::vector<std::string>& scales)
{
    const std::string modality = SelectedModality();
    if (Component.GetSettingsXml().empty() || Component.SettingsPath.empty() || SanitizeKeyPart(modality).empty())
        return;
    // No key has to be deleted here. AddTypedScale puts one scale in front of those just read and
    // cuts the list at three, so the list is never shorter than what was stored and all older
    // entries are overwritten.
    if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get())
        for (std::size_t i = 0; i < scales.size(); ++i)
            ini->WriteString(Component.SettingsPath, AddedScaleKey(modality, static_cast<int>(i)), scales[i]);
}

// An empty modality means that of the selected image. The list has to be rebuilt whenever the
// selection, the layout or the typed scales change, because the typed scales depend on the
// modality and "Fit to Slot" is offered in the grid layout only.
void TFormPrintDialog::FillScaleBox(const std::string& modality)
{
    const std::string fit = Translate("Fit to Slot");
    const std::vector<std::string> items =
        ScaleBoxItems(ReadPrintSettings(Component.GetSettingsXml()).ScaleFactors, GridMode, fit,
                      ReadAddedScales(modality.empty() ? SelectedModality() : modality));
    QSignalBlocker block(ComboBoxScale);
    // Clearing and refilling an editable box also changes its edit text. The text is therefore
    // kept and written back at the end, after the index is set to -1 so that no entry counts as
    // chosen.
    const QString text = ComboBoxScale->currentText();
    ComboBoxScale->clear();
    for (const std::string& item : items) {
        ComboBoxScale->addItem(QString::fromStdString(item));
        // The separator can be neither picked nor stepped onto.
        if (item == kScaleSeparator)
            if (auto* model = qobject_cast<QStandardItemModel*>(ComboBoxScale->model()))
                model->item(ComboBoxScale->count() - 1)->setEnabled(false);
    }
    ComboBoxScale->setCurrentIndex(-1);
    ComboBoxScale->setEditText(text);
}

QString TFormPrintDialog::InfoTip(int row) const
{
    if (row < 0 || row >= InfoTree->topLevelItemCount()) return QString();
    const QTreeWidgetItem* item = InfoTree->topLevelItem(row);
    const TImageInfoRow info{item->data(0, Qt::UserRole).toInt(), item->text(0).toStdString()};
    const int index = GetSelectedImage();
    const TRQBitmap* selected = index < 0 ? nullptr : ImageList[static_cast<std::size_t>(index)].Get();
    return QString::fromStdString(ImageInfoTip(selected, info, InfoContext(), GridMode, Translate("Fit to Slot")));
}

// Handles events of child widgets on which BuildWindow installed this filter. Returning true
// consumes the event, and everything else goes on to QDialog. The tests for null pointers are
// needed because filters are installed while later widgets do not exist yet.
bool TFormPrintDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The page area grows once the editor has its size from the window
    // manager and its docks are laid out: until the user chooses a zoom, the
    // first zoom is taken again for the area's new height.
    if (watched == Scroll && event->type() == QEvent::Resize && AwaitMaximizedSize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // An old height of 0 or less belongs to the area's first layout and is no growth. The zoom
        // is put off to the next turn of the event loop, when the resize under way has finished.
        if (resize->size().height() > resize->oldSize().height() && resize->oldSize().height() > 0)
            QTimer::singleShot(0, this, [this] {
                // Tested again because the user may have chosen a zoom between the event and the
                // timer, and that choice must stand.
                if (AwaitMaximizedSize)
                    ApplyInitialZoom();
            });
    }
    if ((watched == ImagesDock || watched == InfoDock) && event->type() == QEvent::Show) {
        // After the window shows (a drag ends with a show of the floating
        // window, with the window flags made anew); not while it is dragged.
        QPointer<QDockWidget> window = static_cast<QDockWidget*>(watched);
        // The guarded pointer turns null if the window is destroyed before the timer fires, which
        // the test inside catches.
        QTimer::singleShot(0, this, [this, window] {
            if (window)
                KeepFloatingToolWindowAbove(window);
        });
    }
    // A press below the last image selects the last one: the list always
    // keeps a selected image.
    if (ImageTree && watched == ImageTree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int count = ImageTree->topLevelItemCount();
        if (count > 0 && !ImageTree->itemAt(mouse->position().toPoint())) {
            ImageTree->setCurrentItem(ImageTree->topLevelItem(count - 1));
            return true;
        }
    }
    if (ComboBoxScale && (watched == ComboBoxScale || watched == ComboBoxScale->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EnterScale();
            return true;
        }
    }
    if (ComboBoxZoom && (watched == ComboBoxZoom || watched == ComboBoxZoom->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyZoomText(ComboBoxZoom->currentText());
            return true;
        }
    }
    // The tip is made when it is asked for and not stored with the row, so it reflects the current
    // scale and layout. Over empty space a tip still showing is hidden.
    if (InfoTree && watched == InfoTree->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = InfoTree->itemAt(help->pos());
        if (item)
            QToolTip::showText(help->globalPos(), InfoTip(InfoTree->indexOfTopLevelItem(item)), InfoTree->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPrintDialog::GridSizeSelected(int columns, int rows)
{
    // Both counts must stay at 1 or more, also because PrintDicom divides by the number of
    // columns.
    if (columns < 1 || rows < 1) return;
    GridColumns = columns;
    GridRows = rows;
    PreviewDocument->SetGrid(GridColumns, GridRows);
    ShowScale(GetSelectedImageScale());
}

void TFormPrintDialog::ApplyZoomText(const QString& text)
{
    AwaitMaximizedSize = false;
    const double zoom = preview::ZoomBoxFactor(text.toStdString());
    // The box works in percent and the zoom as a factor, so these limits are the 10 and 500 named
    // in the message. A refused entry leaves the page as it is, and the text goes back to the last
    // accepted zoom.
    if (zoom < 0.1 || zoom > 5.0) {
        QMessageBox::information(this, TranslatedText("Information"), TranslatedText("The number must be between 10 and 500."));
        QSignalBlocker block(ComboBoxZoom);
        if (zoom < 0.1) ComboBoxZoom->setCurrentIndex(-1);
        ComboBoxZoom->setEditText(QString::fromStdString(preview::ZoomBoxText(LastZoomValue)));
        return;
    }
    PreviewView->ZoomManual(zoom);
    {
        QSignalBlocker block(ComboBoxZoom);
        // The index is set before the text, since selecting an entry would overwrite the typed
        // percentage.
        ComboBoxZoom->setCurrentIndex(preview::ZoomBoxPosition(zoom, ComboBoxZoom->currentIndex()));
        ComboBoxZoom->setEditText(QString::fromStdString(preview::ZoomBoxText(zoom)));
    }
    LastZoomValue = zoom;
}

// A step is a zoom chosen by the user, so the automatic first zoom must not replace it when the
// editor grows later. The view reports the new position in the list through OnZoomed.
void TFormPrintDialog::ZoomStep(bool up)
{
    AwaitMaximizedSize = false;
    if (up)
        PreviewView->SetZoomFactorUp(ComboBoxZoom->currentIndex(), LastZoomValue);
    else
        PreviewView->SetZoomFactorDown(ComboBoxZoom->currentIndex(), LastZoomValue);
}

void TFormPrintDialog::EnterGridLayout()
{
    if (Mode != PM_DICOM_PRINT_MODE) return;
    // Set before the calls below because they read it: FillScaleBox offers "Fit to Slot" only in
    // the grid layout, and ShowScale shows 0 as that text only then.
    GridMode = true;
    if (QAction* action = Action("ActionGridMode")) action->setChecked(true);
    PreviewDocument->SetLayoutType(LT_GRID_LAYOUT);
    // Header and footer have no place in the grid layout. LeaveGridLayout builds them anew instead
    // of restoring the removed elements.
    PreviewDocument->RemoveHFElements();
    PreviewDocument->SetGrid(GridColumns, GridRows);
    if (RQGridSelector) RQGridSelector->setEnabled(true);
    FillScaleBox();
    PreviewDocument->SetDicomScaleForAllImages(0.0);
    ShowScale(0.0);
    if (QAction* fit = Action("ActionFitPage")) {
        fit->setEnabled(true);
        fit->setToolTip("Fit to Slot");
    }
}

void TFormPrintDialog::LeaveGridLayout()
{
    // Has to be cleared first. UpdateHeaderFooter would otherwise take the editor for one in the
    // grid layout and remove the header and footer instead of building them, and the scale box
    // would keep offering "Fit to Slot".
    GridMode = false;
    if (QAction* action = Action("ActionGridMode")) action->setChecked(false);
    PreviewDocument->SetLayoutType(LT_FREE_LAYOUT);
    PreviewDocument->RemoveGrid();
    UpdateHeaderFooter();
    PreviewDocument->MoveElementsToPage();
    if (RQGridSelector) RQGridSelector->setEnabled(false);
    FillScaleBox();
    ShowScale(GetSelectedImageScale());
    if (QAction* fit = Action("ActionFitPage")) {
        fit->setEnabled(GetCheckedImageCount() == 1);
        fit->setToolTip("Fit To Page");
    }
}

bool TFormPrintDialog::PrintOn(QPrinter& printer)
{
    // PrintPage already sets this so that the printer dialog opens in landscape. It is set again
    // here because the dialog may have changed it. Any other orientation text leaves the printer's
    // own setting.
    if (OrientationText == "Landscape") printer.setPageOrientation(QPageLayout::Landscape);
    TQtPrintTarget target(&printer);
    const bool printed = PreviewDocument->PrintDocument(&target);
    if (printed) PrintedSomething = true;
    return printed;
}

void TFormPrintDialog::PrintPage()
{
    if (Mode == PM_DICOM_PRINT_MODE) {
        PrintDicom();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (OrientationText == "Landscape") printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("QPrintDialog");
    if (dialog.exec() != QDialog::Accepted) return;
    PrintOn(printer);
}

// Drives the DICOM callbacks in a fixed order: initialize, add one or more images, then either
// execute or cancel. Once the initialization succeeded and images can be added, a failure before
// execution ends in a cancel, so that the job is not left open. Missing execute and cancel
// callbacks are passed over, but without the other two nothing is printed.
bool TFormPrintDialog::PrintDicom()
{
    if (!Component.OnInitializeDicomPrint) return false;
    bool ok = false;
    Component.OnInitializeDicomPrint(GridMode ? 1 : 0, GridRows, GridColumns, ok);
    if (!ok || !Component.OnAddDicomPrintImage) return false;
    if (!GridMode) {
        TDcmBitmapPtr page = PreviewDocument->GetDicomBitmapPage();
        if (!page.Get()) {
            if (Component.OnCancelDicomPrint) Component.OnCancelDicomPrint();
            return false;
        }
        if (UseRequestedSize) page->RequestedImageSize = PreviewDocument->PageWidth;
        Component.OnAddDicomPrintImage(page, ok);
    } else {
        // Slots are sent row by row. With 3 columns and 2 rows, i = 4 is column 4 % 3 = 1 and row
        // 4 / 3 = 1. A slot without a bitmap is skipped, and the first image that is refused ends
        // the loop and leads to the cancel below.
        for (int i = 0; i < GridColumns * GridRows && ok; ++i) {
            TDcmBitmapPtr slot = PreviewDocument->GetDicomBitmap(i % GridColumns, i / GridColumns);
            if (!slot.Get()) continue;
            Component.OnAddDicomPrintImage(slot, ok);
        }
    }
    if (ok) {
        // Starts as true, so the job counts as printed unless the callback reports otherwise.
        bool clean = true;
        if (Component.OnExecuteDicomPrint) Component.OnExecuteDicomPrint(clean);
        if (!clean) {
            QMessageBox::critical(this, TranslatedText("Error"), TranslatedText("The DICOM print job could not be printed."));
            return false;
        }
        PrintedSomething = true;
        return true;
    }
    if (Component.OnCancelDicomPrint) Component.OnCancelDicomPrint();
    return false;
}

void TFormPrintDialog::CopyToClipboard()
{
    // The page is rendered at the width it has on the screen, so the copy has the resolution of
    // the current zoom and not that of a printer. At least 10 pixels are asked for.
    TDcmBitmapPtr page = PreviewDocument->GetDicomBitmapPage(std::max(10, PreviewView->width()));
    if (!page.Get() || !page->Bitmap) return;
    QGuiApplication::clipboard()->setImage(DcmPixelsToQImage(*page->Bitmap));
    PrintedSomething = true;
}

// Compares the patient ids of the ticked images, found at referencies, patient_data, patient in
// the information XML. A missing id counts as an empty one: two images without an id match, while
// one with and one without differ. With no or one ticked image the answer is true.
bool TFormPrintDialog::SamePatientId() const
{
    std::string first;
    bool any = false;
    for (int i = 0; i < static_cast<int>(ImageList.size()); ++i) {
        if (!IsImageChecked(i)) continue;
        CXmlTreeNode root;
        root.ParseXml(ImageList[static_cast<std::size_t>(i)]->ImageXml);
        std::string id;
        if (tXmlTreeNodePtr refs = root.GetChild("referencies"); refs.Get())
            if (tXmlTreeNodePtr data = refs->GetChild("patient_data"); data.Get())
                if (tXmlTreeNodePtr patient = data->GetChild("patient"); patient.Get())
                    id = patient->GetAttributeChildValue("patient_id");
        if (!any) {
            first = id;
            any = true;
        } else if (first != id) {  // patient IDs are case-sensitive
            return false;
        }
    }
    return true;
}

// Puts the picture into LogoRecord only after it has proved drawable, so a failed load leaves a
// logo loaded earlier in place. An empty path, an exception from the loader and an undrawable
// picture all end in the same message and false.
bool TFormPrintDialog::LoadLogo(const std::string& path)
{
    try {
        if (!path.empty()) {
            CImageFormatContainer formats;
            CSafePtr<CImage> image = formats.Load(path.c_str(), false);
            // Drawn top row first, whatever order the file held its rows in.
            if (image.Get()) image->SetOrientation(7);
            // Deeper samples (16-bit logos) are drawn from their top eight bits.
            if (image.Get() && image->width > 0 && image->height > 0 && !PrintableQImage(image.Get()).isNull()) {
                LogoRecord.Bitmap = image;
                return true;
            }
        }
    } catch (const std::exception&) {
    }
    // Reported once per editor, not at every rebuild of the header.
    if (!LogoReported) {
        LogoReported = true;
        QMessageBox::critical(this, TranslatedText("Error"), TranslatedText("Error on opening logo image.\nCheck the logo path."));
    }
    return false;
}

void TFormPrintDialog::UpdateHeaderFooter()
{
    if (Mode == PM_DICOM_PRINT_MODE && GridMode) {
        PreviewDocument->RemoveHFElements();
        return;
    }
    const std::string settings = Component.GetSettingsXml();
    const std::vector<std::string> values = HeaderFooterValues(settings);
    // The elements are rebuilt from nothing each time, so calling this repeatedly does not pile
    // them up.
    PreviewDocument->RemoveHFElements();
    THeaderFooterSource source;
    source.ChosenCount = GetCheckedImageCount();
    source.SamePatient = SamePatientId();
    source.PracticeName = Component.PracticeName;
    source.Today = DateToDisplayText(NowDateTime());
    // With one ticked image the texts describe that image. With several they use the selected one,
    // if there is one, and SamePatient tells whether its patient data holds for all of them.
    if (source.ChosenCount == 1) {
        for (int i = 0; i < static_cast<int>(ImageList.size()); ++i)
            if (IsImageChecked(i)) source.Image = ImageList[static_cast<std::size_t>(i)].Get();
    } else if (source.ChosenCount > 1 && GetSelectedImage() >= 0) {
        source.Image = ImageList[static_cast<std::size_t>(GetSelectedImage())].Get();
    }
    // Several of the six positions may ask for the logo. The file is read for the first of them
    // only, and the others reuse the result.
    bool logoLoaded = false, logoTried = false;
    for (int position = 0; position < 6; ++position) {
        const std::string& value = values[static_cast<std::size_t>(position)];
        if (value.empty()) continue;
        const std::string text = GetHeaderFooterText(value, source);
        // The position doubles as the index into the values, so their order, from the left header
        // slot to the right footer slot, has to match the enumeration.
        const auto where = static_cast<TPreviewDocument::THFPositions>(position);
        if (text == "Logo") {
            if (!logoTried) {
                logoTried = true;
                logoLoaded = LoadLogo(ReadPrintSettings(settings).Logo);
            }
            // The document gets the address of a member, not of a local, so the record lives as
            // long as the editor.
            if (logoLoaded || LogoRecord.Bitmap.Get()) PreviewDocument->AddHFElement(&LogoRecord, where);
        } else {
            PreviewDocument->AddHFElement(text, where);
        }
    }
    PreviewView->UpdateView();
}

// The result tells whether a setup dialog exists, not whether it was open. Rejecting it makes its
// Run return without AfterSetup being called, so long as Run reports the rejection as false.
bool TFormPrintDialog::CloseSetupDialog()
{
    if (!Setup) return false;
    if (Setup->isVisible()) Setup->reject();
    return true;
}

void TFormPrintDialog::SavePrintFont(const QFont& font, unsigned color)
{
    TPrintFont printFont;
    printFont.Name = font.family().toStdString();
    // A font whose size was set in pixels reports a point size of -1, and 10 is used for it.
    printFont.Size = font.pointSize() > 0 ? font.pointSize() : 10;
    printFont.Bold = font.bold();
    printFont.Italic = font.italic();
    printFont.Underline = font.underline();
    printFont.StrikeOut = font.strikeOut();
    printFont.Color = color;
    PreviewDocument->SetHeaderFooterFont(printFont);
    CXmlTreeNode root("print_settings");
    // The whole text is parsed and handed back with only the font keys replaced, so that the
    // paper, header and scale factors survive.
    root.ParseXml(Component.GetSettingsXml(), false);
    char hex[16];
    // A colour value of 255 is written as "0x000000FF". These ten characters and the closing zero
    // fit into the buffer.
    std::snprintf(hex, sizeof hex, "0x%08X", color);
    root.SetAttributeChildValue("font_color", hex);
    root.SetAttributeChildValue("font_bold", printFont.Bold ? "1" : "0");
    root.SetAttributeChildValue("font_italic", printFont.Italic ? "1" : "0");
    root.SetAttributeChildValue("font_strikeout", printFont.StrikeOut ? "1" : "0");
    root.SetAttributeChildValue("font_underline", printFont.Underline ? "1" : "0");
    root.SetAttributeChildValue("font_name", printFont.Name);
    root.SetAttributeChildValue("font_size", std::to_string(printFont.Size));
    Component.SetSettingsXml(root.GetXml());
}

// Applies an accepted setup dialog, and the order counts. Its text is stored first because
// SavePrintFont edits the text held by Component, and the other way round the font keys would be
// overwritten. The page size follows, then the header and footer are rebuilt from the new text,
// and finally the elements are moved onto the page as it now is.
void TFormPrintDialog::AfterSetup(bool pageTab)
{
    Component.SetSettingsXml(Setup->GetSettingsXml());
    if (Mode == PM_WINDOWS_PRINT_MODE) OrientationText = Setup->PaperOrientation();
    SavePrintFont(Setup->Font, Setup->FontColor);
    if (Mode == PM_WINDOWS_PRINT_MODE) ApplyPageSettings();
    UpdateHeaderFooter();
    PreviewDocument->MoveElementsToPage();
    PreviewView->UpdateComponents();
    if (pageTab) PreviewView->UpdateView();
}

void TFormPrintDialog::PageSetup()
{
    if (Mode == PM_DICOM_PRINT_MODE) {
        if (!Component.OnShowDicomPageSetup) return;
        bool ok = false;
        double width = 0.0, height = 0.0;
        Component.OnShowDicomPageSetup(ok, width, height);
        // Written as negations so that NaN is turned away along with zero and negative sizes. The
        // accepted size goes to the document and is not written into the settings text here.
        if (!ok || !(width > 0.0) || !(height > 0.0)) return;
        PreviewDocument->SetPageWidth(width);
        PreviewDocument->SetPageHeight(height);
        // In the grid layout the slots are recomputed for the new page. In the free layout the
        // header and footer are rebuilt and the elements moved back onto the page.
        if (GridMode) {
            PreviewDocument->UpdateGrid();
        } else {
            UpdateHeaderFooter();
            PreviewDocument->MoveElementsToPage();
        }
        PreviewView->UpdateComponents();
        PreviewView->UpdateView();
        return;
    }
    Setup->SetSettingsXml(Component.GetSettingsXml());
    Setup->SelectPageSetupTab();
    if (Setup->Run()) AfterSetup(true);
}

void TFormPrintDialog::HeaderFooterSetup()
{
    // The grid layout carries no header or footer, so there is nothing to set up.
    if (Mode == PM_DICOM_PRINT_MODE && GridMode) return;
    Setup->SetSettingsXml(Component.GetSettingsXml());
    Setup->SelectHeaderFooterTab();
    if (Setup->Run()) AfterSetup(false);
}

// Sets the selected image to 1:1. Unlike ApplyScaleBox, this does not store the scale for the
// modality.
void TFormPrintDialog::OriginalSize()
{
    const int index = GetSelectedImage();
    if (index < 0) return;
    PreviewDocument->SetImageScale(1.0, index);
    ShowScale(GetSelectedImageScale());
}

void TFormPrintDialog::FitPage()
{
    if (GridMode) {
        const int index = GetSelectedImage();
        // A scale of 0 stands for fitted to the slot and concerns the selected image alone,
        // whereas FitToPage below is left to the document.
        if (index >= 0) PreviewDocument->SetImageScale(0.0, index);
    } else {
        PreviewDocument->FitToPage();
    }
    ShowScale(GetSelectedImageScale());
}

void TFormPrintDialog::ToggleZoomMode()
{
    // Switching the zoom mode counts as the user taking charge of the zoom, so the automatic first
    // zoom is given up.
    AwaitMaximizedSize = false;
    QAction* zoom = Action("ActionZoom");
    const bool on = zoom && zoom->isChecked();
    PreviewView->setCursor(on ? CursorFromNumber(crZoom) : QCursor(Qt::ArrowCursor));
    PreviewView->SetZoomMode(on ? pvzmInOut : pvzmNone);
}

// Accepting, rejecting and closing the window all pass through done in QDialog, so the settings
// are saved on each of these ways out, and while the window still has its place and docks.
void TFormPrintDialog::done(int result)
{
    SaveFormSettings();
    QDialog::done(result);
}

void TFormPrintDialog::SaveFormSettings()
{
    if (!Component.SettingsPath.empty()) {
        if (TRQIniWrapperPtr ini = GetIniWrapper(rqiwXml); ini.Get()) {
            const QRect frame = geometry();
            ini->WriteSizeInfo(Component.SettingsPath, "PrintDialog",
                               TRQSizeInfo(frame.left(), frame.top(), frame.width(), frame.height(), isMaximized()));
            // Docking numbers: 1 top, 2 left, 3 right, 4 bottom, 0 floating.
            const std::pair<const char*, QDockWidget*> windows[] = {{"ImagesToolBar", ImagesDock},
                                                                    {"ImageInformationToolBar", InfoDock}};
            for (const auto& [prefix, dock] : windows) {
                // The same adapters and dock numbers are used as in LoadWindowPositions. A change
                // to either has to be made in both methods, or stored placements come back on the
                // wrong side.
                TEditorToolWindow window(Main, dock);
                TRQToolbarSizeInfo info;
                GetToolbarSizeInfo(&window, info, kTopDock, kLeftDock, kRightDock, kBottomDock);
                ini->WriteToolbarSizeInfo(Component.SettingsPath, prefix, info);
            }
            TEditorToolBar bar(Main, ToolsBar);
            TRQToolbarSizeInfo info;
            GetToolbarSizeInfo(&bar, info, kTopDock, kLeftDock, kRightDock, kBottomDock);
            ini->WriteToolbarSizeInfo(Component.SettingsPath, "ToolsToolBar", info);
        }
    }
    const std::string text = Component.GetSettingsXml();
    // An empty text is left empty. Writing the keys below would otherwise create a settings text
    // that holds nothing but the grid.
    if (text.empty()) return;
    CXmlTreeNode root("print_settings");
    root.ParseXml(text, false);
    // The grid values belong to the DICOM mode. In the Windows mode the stored ones are left
    // untouched, so printing there does not reset the grid that showEvent would restore later.
    if (Mode == PM_DICOM_PRINT_MODE) {
        root.SetAttributeChildValue("horizontal_slots", std::to_string(GridColumns));
        root.SetAttributeChildValue("vertical_slots", std::to_string(GridRows));
        root.SetAttributeChildValue("grid_mode_on", GridMode ? "true" : "false");
    }
    Component.SetSettingsXml(root.GetXml());
}
