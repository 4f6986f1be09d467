/*
 * Supplies the Qt side of the overlay graphics: canvases for painting and measuring, and the text
 * and calibration dialogs. The dialogs are thin views: their base classes hold the fields and
 * decisions, widget signals call the base's change methods, and FieldsChanged writes the fields
 * back with Updating set so that those writes are not taken for input. ShowModal refreshes and
 * translates the window and blocks until CloseDialog ends it. QtOverlayPlatform bundles the
 * factories, and RegisterQtOverlayGraphics installs them for later overlay graphics objects.
 */
#include "overlay/qt/OverlayGraphicsQt.h"
#include "controls/qt/Cursors.h"

#include "controls/qt/QtText.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "coretal/TranslationHook.h"
#include "graphics/qt/QtGraphicsCanvas.h"
#include "view/qt/UberImage.h"

namespace {


// Paints into the clip of a surface canvas: a QImage over the clip's pixels
// of the surface buffer, control coordinates shifted onto it, so nothing
// outside the clip is touched.
class TOVGSurfaceCanvas : public IGraphicsCanvas
{
public:
    // An empty clip leaves Inner null: drawing calls then do nothing and measuring falls back to
    // the scratch canvas. Otherwise Inner draws straight into the buffer's memory, so this object
    // must not outlive the buffer.
    explicit TOVGSurfaceCanvas(TRQCanvas& canvas)
    {
        const TRect clip = canvas.ClipRect();
        if (clip.IsEmpty())
            return;
        // Moves the clip's corner to 0, 0 of Inner. With a clip starting at 40, 10, the control
        // point 45, 12 becomes 5, 2.
        OffsetX = -clip.Left;
        OffsetY = -clip.Top;
        TRQPixelBuffer& buffer = canvas.Buffer();
        // The clip is in control coordinates and the origin places the control in the buffer. With
        // origin 100, 50 and a clip starting at 40, 10, the first pixel is column 140 of row 60.
        std::uint32_t* first = buffer.Row(canvas.OriginY() + clip.Top) + canvas.OriginX() + clip.Left;
        // The size is the clip's, but the step from row to row is that of the whole buffer, in
        // bytes at 4 per pixel.
        Inner = std::make_unique<CQtGraphicsCanvas>(first, clip.Width(), clip.Height(), buffer.Width() * 4);
    }

    // The current position is kept by Inner, already shifted, so LineTo goes on from there and
    // both must use the same offset.
    void MoveTo(int x, int y) override
    {
        if (Sync())
            Inner->MoveTo(x + OffsetX, y + OffsetY);
    }
    void LineTo(int x, int y) override
    {
        if (Sync())
            Inner->LineTo(x + OffsetX, y + OffsetY);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        if (Sync())
            Inner->Rectangle(x1 + OffsetX, y1 + OffsetY, x2 + OffsetX, y2 + OffsetY);
    }
    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        if (Sync())
            Inner->Ellipse(x1 + OffsetX, y1 + OffsetY, x2 + OffsetX, y2 + OffsetY);
    }
    // The last two points are positions like the corners of the box, so they are shifted as well.
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        if (Sync())
            Inner->Arc(x1 + OffsetX, y1 + OffsetY, x2 + OffsetX, y2 + OffsetY, x3 + OffsetX, y3 + OffsetY,
                       x4 + OffsetX, y4 + OffsetY);
    }
    void TextOut(int x, int y, const std::string& text) override
    {
        if (Sync())
            Inner->TextOut(x + OffsetX, y + OffsetY, text);
    }
    // A text's size does not depend on where it stands, so no offset is applied, and it can be
    // asked for even when the clip is empty.
    int TextWidth(const std::string& text) override { return Measure().TextWidth(text); }
    int TextHeight(const std::string& text) override { return Measure().TextHeight(text); }

private:
    // Callers set pen, brush and font on this object, while Inner does the drawing with its own
    // set. Copying them before a drawing call lets a change between two calls take effect. False
    // means there is nothing to draw on.
    bool Sync()
    {
        if (!Inner)
            return false;
        Inner->SetPenMode(GetPenMode());
        Inner->SetPenColor(GetPenColor());
        Inner->SetPenStyle(GetPenStyle());
        Inner->SetPenWidth(GetPenWidth());
        Inner->SetBrushStyle(GetBrushStyle());
        Inner->SetBrushColor(GetBrushColor());
        Inner->SetFont(GetFont());
        return true;
    }
    // Uses Inner when there is one, else a canvas over a 1 x 1 image that is made on first need
    // and kept. Only the font is passed on, because pen and brush do not affect text size.
    IGraphicsCanvas& Measure()
    {
        CQtGraphicsCanvas* canvas = Inner.get();
        if (!canvas) {
            if (!ScratchInner) {
                Scratch = QImage(1, 1, QImage::Format_RGB32);
                ScratchInner = std::make_unique<CQtGraphicsCanvas>(Scratch);
            }
            canvas = ScratchInner.get();
        }
        canvas->SetFont(GetFont());
        return *canvas;
    }

    // Declared before ScratchInner, which works on it: members are destroyed in reverse order, so
    // the canvas goes first.
    QImage Scratch;
    std::unique_ptr<CQtGraphicsCanvas> ScratchInner;
    std::unique_ptr<CQtGraphicsCanvas> Inner;
    int OffsetX = 0;
    int OffsetY = 0;
};

// Measures text and takes the graphics' drawing outside painting.
struct TScratchImage
{
    QImage Image{16, 16, QImage::Format_RGB32};
};
// The image sits in a base listed before CQtGraphicsCanvas because bases are constructed in that
// order. As a member of this class it would not exist yet when the canvas constructor receives it.
class TOVGScratchCanvas : private TScratchImage, public CQtGraphicsCanvas
{
public:
    TOVGScratchCanvas() : CQtGraphicsCanvas(Image) {}
};

// The length edit takes digits and full stops only.
class TLengthValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Invalid makes the edit refuse the change. Only the characters are judged, not the number
    // they form, so an empty edit is Acceptable and can be cleared.
    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (c.unicode() > 127 || !TOVGCalibrate::KeyAllowed(static_cast<char>(c.unicode())))
                return Invalid;
        return Acceptable;
    }
};

} // namespace

// ---- text dialog ----

struct TQtOVGTextDialog::TWidgets
{
    // Owns the widgets below through Qt's parent links; the pointers are only for access and must
    // not be deleted.
    QDialog Dialog;
    QComboBox* FontNameCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    // Bold, italic, underline, strikeout. The arrays of object names, font styles and captions are
    // indexed in this same order.
    QCheckBox* Styles[4] = {};
    QLabel* Sample = nullptr;
    QLineEdit* InsertTextEdit = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    // Attributes, style, effects, sample and text entry, in this order; ShowModal sets titles by
    // index.
    QGroupBox* Groups[5] = {};
    QLabel* Labels[3] = {};
    // True while FieldsChanged or CloseDialog writes to the widgets; the change handlers return at
    // once then.
    bool Updating = false;
};

// Builds the window without titles and most captions, which ShowModal fills in. The signals are
// connected only after the widgets and the font list are in place.
TQtOVGTextDialog::TQtOVGTextDialog() : W(std::make_unique<TWidgets>())
{
    QDialog& d = W->Dialog;
    d.setObjectName("OVGTextDialog");
    d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(&d);
    auto* attributes = W->Groups[0] = new QGroupBox(&d);
    auto* attrLayout = new QVBoxLayout(attributes);
    auto* fontRow = new QHBoxLayout;
    W->Labels[0] = new QLabel(attributes);
    W->FontNameCombo = new QComboBox(attributes);
    W->FontNameCombo->setObjectName("FontNameCombo");
    W->FontNameCombo->setEditable(true);
    // Click focus keeps the font combos out of the Tab order.
    W->FontNameCombo->setFocusPolicy(Qt::ClickFocus);
    W->FontNameCombo->setMinimumWidth(169);
    W->Labels[1] = new QLabel(attributes);
    W->FontSizeCombo = new QComboBox(attributes);
    W->FontSizeCombo->setObjectName("FontSizeCombo");
    W->FontSizeCombo->setEditable(true);
    W->FontSizeCombo->setFocusPolicy(Qt::ClickFocus);
    fontRow->addWidget(W->Labels[0]);
    fontRow->addWidget(W->FontNameCombo, 1);
    fontRow->addWidget(W->Labels[1]);
    fontRow->addWidget(W->FontSizeCombo);
    attrLayout->addLayout(fontRow);
    auto* styleRow = new QHBoxLayout;
    auto* style = W->Groups[1] = new QGroupBox(attributes);
    auto* styleLayout = new QHBoxLayout(style);
    auto* effects = W->Groups[2] = new QGroupBox(attributes);
    auto* effectsLayout = new QHBoxLayout(effects);
    const char* names[4] = {"BoldCheckBox", "ItalicCheckBox", "UnderlineCheckBox", "StrikeOutCheckBox"};
    for (int i = 0; i < 4; ++i) {
        // The first two boxes go to the style group, the other two to the effects group.
        W->Styles[i] = new QCheckBox(i < 2 ? style : effects);
        W->Styles[i]->setObjectName(names[i]);
        (i < 2 ? styleLayout : effectsLayout)->addWidget(W->Styles[i]);
    }
    styleRow->addWidget(style);
    styleRow->addWidget(effects);
    attrLayout->addLayout(styleRow);
    layout->addWidget(attributes);
    auto* sampleBox = W->Groups[3] = new QGroupBox(&d);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    W->Sample = new QLabel(sampleBox);
    W->Sample->setObjectName("SamplePanel");
    W->Sample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    W->Sample->setAlignment(Qt::AlignCenter);
    W->Sample->setMinimumSize(353, 65);
    sampleLayout->addWidget(W->Sample);
    layout->addWidget(sampleBox);
    auto* decorate = W->Groups[4] = new QGroupBox(&d);
    auto* decorateLayout = new QVBoxLayout(decorate);
    W->Labels[2] = new QLabel(decorate);
    W->InsertTextEdit = new QLineEdit(decorate);
    W->InsertTextEdit->setObjectName("InsertTextEdit");
    decorateLayout->addWidget(W->Labels[2]);
    decorateLayout->addWidget(W->InsertTextEdit);
    layout->addWidget(decorate);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    W->BtnOK = new QPushButton("OK", &d);
    W->BtnOK->setObjectName("BtnOK");
    W->BtnOK->setDefault(true);
    W->BtnCancel = new QPushButton("Cancel", &d);
    W->BtnCancel->setObjectName("BtnCancel");
    buttons->addWidget(W->BtnOK);
    buttons->addWidget(W->BtnCancel);
    layout->addLayout(buttons);

    const QStringList families = QFontDatabase::families();
    std::vector<std::string> list;
    for (const QString& f : families)
        list.push_back(ToStdString(f));
    SetFontFamilies(list, ToStdString(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()));

    // Shows the model's Font on the sample label. It reads the field and not the widgets, so a
    // handler must pass its change to the base class first.
    auto sample = [this] {
        QFont font(ToQString(Font.name));
        // Points to pixels at 96 per inch, with 36 added to round to the nearest: 11 points give
        // (1056 + 36) / 72 = 15. Qt accepts only sizes above zero, and size 0 would give 0, hence
        // the lower limit of 1.
        font.setPixelSize(std::max(1, (Font.size * 96 + 36) / 72));
        font.setBold(Font.styles.Contains(fsBold));
        font.setItalic(Font.styles.Contains(fsItalic));
        font.setUnderline(Font.styles.Contains(fsUnderline));
        font.setStrikeOut(Font.styles.Contains(fsStrikeOut));
        W->Sample->setFont(font);
        const std::uint32_t c = Font.color;
        QPalette palette = W->Sample->palette();
        // The colour has red in its lowest byte and blue in its third: 0xFF8000 gives red 0, green
        // 128, blue 255.
        palette.setColor(QPalette::WindowText, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        W->Sample->setPalette(palette);
    };
    QObject::connect(W->FontNameCombo, &QComboBox::currentTextChanged, &d, [this, sample](const QString& t) {
        if (W->Updating)
            return;
        FontNameChanged(ToStdString(t));
        sample();
    });
    QObject::connect(W->FontSizeCombo, &QComboBox::currentTextChanged, &d, [this, sample](const QString& t) {
        if (W->Updating)
            return;
        FontSizeChanged(ToStdString(t));
        sample();
    });
    const TFontStyle styles[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i)
        QObject::connect(W->Styles[i], &QCheckBox::toggled, &d, [this, sample, s = styles[i]](bool on) {
            if (W->Updating)
                return;
            StyleChanged(s, on);
            sample();
        });
    QObject::connect(W->InsertTextEdit, &QLineEdit::textChanged, &d, [this](const QString& t) {
        if (W->Updating)
            return;
        // OkEnabled is read only after this call, so that the button shows the state that belongs
        // to the new text.
        InsertTextChanged(ToStdString(t));
        W->Sample->setText(t);
        W->BtnOK->setEnabled(OkEnabled);
    });
    QObject::connect(W->BtnOK, &QPushButton::clicked, &d, [this] { OkClick(); });
    QObject::connect(W->BtnCancel, &QPushButton::clicked, &d, [this] { CancelClick(); });
    // Cancel passes here too, since CloseDialog ends the dialog with Rejected and done then emits
    // rejected. After OK the dialog emits accepted instead, and the texts stay for the caller.
    QObject::connect(&d, &QDialog::rejected, &d, [this] {
        // Esc or the window's close: as Cancel.
        if (!Accepted) {
            Text.clear();
            InsertText.clear();
        }
    });
    FieldsChanged();
}

TQtOVGTextDialog::~TQtOVGTextDialog() = default;

QDialog* TQtOVGTextDialog::Dialog() const { return &W->Dialog; }

void TQtOVGTextDialog::FieldsChanged()
{
    if (!W)
        return;
    // Clearing and refilling the combos changes their current text several times. Without the flag
    // those passing values would go to FontNameChanged and FontSizeChanged as if the user had
    // typed them.
    W->Updating = true;
    W->Dialog.setWindowTitle(ToQString(Caption));
    W->FontNameCombo->clear();
    for (const std::string& n : FontNames)
        W->FontNameCombo->addItem(ToQString(n));
    const int nameIndex = W->FontNameCombo->findText(ToQString(FontNameText), Qt::MatchExactly);
    // A font that is not in the list gives index -1, which empties the edit line. The text is set
    // afterwards, so such a name still shows.
    W->FontNameCombo->setCurrentIndex(nameIndex);
    W->FontNameCombo->setEditText(ToQString(FontNameText));
    W->FontSizeCombo->clear();
    for (const std::string& s : FontSizes)
        W->FontSizeCombo->addItem(ToQString(s));
    W->FontSizeCombo->setEditText(ToQString(FontSizeText));
    const TFontStyle styles[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i)
        W->Styles[i]->setChecked(Font.styles.Contains(styles[i]));
    W->InsertTextEdit->setText(ToQString(InsertText));
    W->InsertTextEdit->setEnabled(InsertTextEnabled);
    W->Sample->setText(ToQString(InsertText));
    W->BtnOK->setEnabled(OkEnabled);
    W->Updating = false;
    QFont font(ToQString(Font.name));
    // The same conversion as in the constructor's sample, and the two have to agree: 12 points
    // give (1152 + 36) / 72 = 16.
    font.setPixelSize(std::max(1, (Font.size * 96 + 36) / 72));
    font.setBold(Font.styles.Contains(fsBold));
    font.setItalic(Font.styles.Contains(fsItalic));
    font.setUnderline(Font.styles.Contains(fsUnderline));
    font.setStrikeOut(Font.styles.Contains(fsStrikeOut));
    W->Sample->setFont(font);
}

// Captions are looked up on every showing, so the dialog follows a change of language. The call
// returns when the dialog is closed, and the outcome is then in Accepted and the text fields.
void TQtOVGTextDialog::ShowModal()
{
    FieldsChanged();
    W->Groups[0]->setTitle(ToQString(TranslateByHook("Font attributes")));
    W->Groups[1]->setTitle(ToQString(TranslateByHook("Style")));
    W->Groups[2]->setTitle(ToQString(TranslateByHook("Font effects")));
    W->Groups[3]->setTitle(ToQString(TranslateByHook("Sample text at 1:1 zoom:")));
    W->Labels[0]->setText(ToQString(TranslateByHook("Font:")));
    W->Labels[1]->setText(ToQString(TranslateByHook("Size:")));
    W->Labels[2]->setText(ToQString(TranslateByHook("Enter text here:")));
    const char* styleNames[4] = {"Bold", "Italic", "Underline", "Strikeout"};
    for (int i = 0; i < 4; ++i)
        W->Styles[i]->setText(ToQString(TranslateByHook(styleNames[i])));
    // Reset before exec, so that an OK from an earlier showing cannot make Esc count as accepted.
    Accepted = false;
    if (InsertTextEnabled)
        W->InsertTextEdit->setFocus();
    W->Dialog.exec();
}

void TQtOVGTextDialog::CloseDialog()
{
    // The edit is emptied for the next showing. With the flag set this does not reach
    // InsertTextChanged, so the text just entered is still in the fields when ShowModal returns.
    W->Updating = true;
    W->InsertTextEdit->clear();
    W->Updating = false;
    W->Dialog.done(Accepted ? QDialog::Accepted : QDialog::Rejected);
}

// ---- calibration dialog ----

struct TQtOVGCalibrate::TWidgets
{
    QDialog Dialog;
    QLabel* LenghtLabel = nullptr;
    QLineEdit* LenghtEdit = nullptr;
    QLabel* UnitLabel = nullptr;
    QComboBox* CBUnit = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    bool Updating = false;
};

TQtOVGCalibrate::TQtOVGCalibrate() : W(std::make_unique<TWidgets>())
{
    QDialog& d = W->Dialog;
    d.setObjectName("OVGCalibrate");
    // The design caption; showing the dialog gives it the translated one.
    d.setWindowTitle("Give lenght of measured line");
    d.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(&d);
    auto* row = new QHBoxLayout;
    W->LenghtLabel = new QLabel(&d);
    W->LenghtEdit = new QLineEdit(&d);
    W->LenghtEdit->setObjectName("LenghtEdit");
    // The edit is the validator's parent and deletes it.
    W->LenghtEdit->setValidator(new TLengthValidator(W->LenghtEdit));
    W->LenghtEdit->setMinimumWidth(65);
    W->UnitLabel = new QLabel(&d);
    W->CBUnit = new QComboBox(&d);
    W->CBUnit->setObjectName("CBUnit");
    row->addWidget(W->LenghtLabel);
    row->addWidget(W->LenghtEdit);
    row->addWidget(W->UnitLabel);
    row->addWidget(W->CBUnit);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    W->BtnOK = new QPushButton("OK", &d);
    W->BtnOK->setObjectName("BtnOK");
    W->BtnOK->setDefault(true);
    W->BtnCancel = new QPushButton("Cancel", &d);
    W->BtnCancel->setObjectName("BtnCancel");
    buttons->addWidget(W->BtnOK);
    buttons->addWidget(W->BtnCancel);
    layout->addLayout(buttons);
    QObject::connect(W->LenghtEdit, &QLineEdit::textChanged, &d, [this](const QString& t) {
        if (W->Updating)
            return;
        LengthTextChanged(ToStdString(t));
        W->BtnOK->setEnabled(OkEnabled);
    });
    QObject::connect(W->CBUnit, &QComboBox::currentIndexChanged, &d, [this](int i) {
        // The index is the position in UnitNames, as FieldsChanged adds the two names in that
        // order.
        if (!W->Updating)
            UnitChanged(i);
    });
    QObject::connect(W->BtnOK, &QPushButton::clicked, &d, [this] {
        // A click while the length is not acceptable to the base class does nothing.
        if (OkEnabled)
            OkClick();
    });
    QObject::connect(W->BtnCancel, &QPushButton::clicked, &d, [this] { CancelClick(); });
    FieldsChanged();
}

TQtOVGCalibrate::~TQtOVGCalibrate() = default;

QDialog* TQtOVGCalibrate::Dialog() const { return &W->Dialog; }

void TQtOVGCalibrate::FieldsChanged()
{
    if (!W)
        return;
    // Clearing the combo reports index -1 and the first added item reports 0. With the flag set
    // neither reaches UnitChanged, so UnitIndex still holds the chosen unit when it is applied
    // below.
    W->Updating = true;
    W->CBUnit->clear();
    W->CBUnit->addItem(ToQString(UnitNames[0]));
    W->CBUnit->addItem(ToQString(UnitNames[1]));
    W->CBUnit->setCurrentIndex(UnitIndex);
    W->LenghtEdit->setText(ToQString(LengthText));
    W->BtnOK->setEnabled(OkEnabled);
    W->Updating = false;
}

// Refreshes the fields first, then sets the translated captions over the design ones, and blocks
// until CloseDialog or the window's own closing ends exec.
void TQtOVGCalibrate::ShowModal()
{
    FieldsChanged();
    W->LenghtLabel->setText(ToQString(TranslateByHook("Lenght")));
    W->UnitLabel->setText(ToQString(TranslateByHook("Unit")));
    W->Dialog.setWindowTitle(ToQString(TranslateByHook("Give length of measured line")));
    W->LenghtEdit->setFocus();
    W->Dialog.exec();
}

// Ends the exec that ShowModal is waiting in; Accepted must have its final value by then.
void TQtOVGCalibrate::CloseDialog() { W->Dialog.done(Accepted ? QDialog::Accepted : QDialog::Rejected); }

void TQtOVGCalibrate::ShowWarning(const std::string& message)
{
    // The calibration dialog is the parent, so the message appears above this stay-on-top window.
    // The call returns when the message is dismissed, with the dialog still open.
    QMessageBox::warning(&W->Dialog, ToQString(TranslateByHook("Warning")), ToQString(message));
}

// ---- platform and registration ----

TOVGPlatform QtOverlayPlatform()
{
    // Holds only functions, so no widget or canvas is made here. The dialog and canvas functions
    // return a new object that belongs to the caller.
    TOVGPlatform platform;
    platform.CreateTextDialog = [] { return std::make_unique<TQtOVGTextDialog>(); };
    platform.CreateCalibrateDialog = [] { return std::make_unique<TQtOVGCalibrate>(); };
    // For painting on a control's surface; the canvas it gives is tied to the clip and origin of
    // that moment.
    platform.CreatePaintCanvas = [](TRQCanvas& canvas) -> std::unique_ptr<IGraphicsCanvas> {
        return std::make_unique<TOVGSurfaceCanvas>(canvas);
    };
    // For use when no surface is at hand: text can be measured, and drawing lands in a small
    // private image.
    platform.CreateMeasureCanvas = []() -> std::unique_ptr<IGraphicsCanvas> {
        return std::make_unique<TOVGScratchCanvas>();
    };
    // The cursors' pictures are the controls' resources, found by number.
    platform.RegisterCursor = [](TCursor number, const char*) { return LoadCustomCursor(number); };
    return platform;
}

// Only stores the factory; the platform is put together anew for every graphics object. It has to
// run before the first overlay graphics object is requested, or the factory will not be there to
// serve it.
void RegisterQtOverlayGraphics()
{
    SetOverlayGraphicsFactory(
        []() -> std::unique_ptr<IRQOverlayGraphics> { return std::make_unique<TOverlayGraphics>(QtOverlayPlatform()); });
}
