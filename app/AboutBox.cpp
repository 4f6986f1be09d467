#include "AboutBox.h"

#include "settings/AppInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimer>

#ifndef QL_RELEASE_DATE
#define QL_RELEASE_DATE "Nov 14 2014"
#endif

const char* const TFormAbout::kDesignCopyright = "Copyright \xC2\xA9 QuentarLite developers";

std::string GetBuildDateString() { return QL_RELEASE_DATE; }

std::string BuildDateToDisplayText(const std::string& buildDate)
{
    TDateTime value = kInvalidDateTime;
    // A text that does not parse gives an empty string, which FillTexts shows as a cleared release
    // date label.
    if (!TryMonthNameDateToDate(buildDate, value)) {
        return "";
    }
    return DateToDisplayText(value);
}

std::string InsertCompanyAfterCopyrightSign(const std::string& legalCopyright, const std::string& company)
{
    static const std::string kSign = "\xC2\xA9";  // the copyright sign in UTF-8
    std::size_t at = legalCopyright.find(kSign);
    if (at == std::string::npos) {
        return "";
    }
    at += kSign.size();
    return legalCopyright.substr(0, at) + " " + company + legalCopyright.substr(at);
}

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour, int pixelSize,
                  const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);  // a click reaches the box
    return label;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(GetRQAppInfo().IsQuentar ? QStringLiteral("Quentar") : QStringLiteral("Requant"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Closing deletes the box, so it has to live on the heap and nobody may use its pointer
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(496, 296);

    Quentar = MakePanel("PanelQuentar", true);
    Requant = MakePanel("PanelRequant", false);
    PanelQuentar = Quentar.Panel;
    PanelRequant = Requant.Panel;

    TimerClose = new QTimer(this);
    TimerClose->setObjectName(QStringLiteral("TimerClose"));
    TimerClose->setInterval(3000);
    // The timer repeats, so both closing handlers stop it before they call close().
    TimerClose->setSingleShot(false);
    connect(TimerClose, &QTimer::timeout, this, &TFormAbout::TimerCloseTimer);
}

TFormAbout::TBrandPanel TFormAbout::MakePanel(const char* name, bool quentar)
{
    TBrandPanel p;
    p.Panel = new QWidget(this);
    p.Panel->setObjectName(name);
    p.Panel->setGeometry(0, 0, 496, 296);
    // Mouse presses pass through the panel to the dialog, whose mousePressEvent closes it.
    p.Panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    p.Panel->setAttribute(Qt::WA_StyledBackground);
    // The brand pictures: a dark field for one brand, a light one for the other.
    p.Panel->setStyleSheet(quentar ? QStringLiteral("#PanelQuentar { background: qlineargradient(x1:0, y1:0, x2:1, "
                                                    "y2:1, stop:0 #0b2a4a, stop:1 #1d5f8f); }")
                                   : QStringLiteral("#PanelRequant { background: qlineargradient(x1:0, y1:0, x2:1, "
                                                    "y2:1, stop:0 #f4f6f8, stop:1 #c9d6e2); }"));
    QColor colour = quentar ? QColor(Qt::white) : QColor(Qt::black);
    // The brand's name across the picture.
    p.Picture = MakeLabel(p.Panel, quentar ? "ImageQuentar" : "ImageRQ", QRect(40, quentar ? 50 : 14, 452, 56), colour,
                          44, quentar ? QStringLiteral("Quentar") : QStringLiteral("Requant"));
    int textSize = quentar ? 12 : 13;
    // The second line starts 14 pixels under the first: 122 and 136 for one brand, 76 and 90 for
    // the other.
    int top = quentar ? 122 : 76;
    p.Build = MakeLabel(p.Panel, quentar ? "LabelBuildQN" : "LabelBuildRQ", QRect(44, top, 452, 15), colour, textSize,
                        QStringLiteral("Build"));
    p.ReleaseDate = MakeLabel(p.Panel, quentar ? "LabelReleaseDateQN" : "LabelReleaseDateRQ",
                              QRect(44, top + 14, 452, 15), colour, textSize, QStringLiteral("Release date"));
    p.Copyright = MakeLabel(p.Panel, quentar ? "LabelCopyrightQN" : "LabelCopyrightRQ", QRect(10, 272, 204, 14), colour,
                            11, QString::fromUtf8(kDesignCopyright));
    return p;
}

// The brand flag is read at each call, so the label getters and FillTexts agree on the panel.
const TFormAbout::TBrandPanel& TFormAbout::Visible() const { return GetRQAppInfo().IsQuentar ? Quentar : Requant; }

QLabel* TFormAbout::GetPictureLabel() const { return Visible().Picture; }
QLabel* TFormAbout::GetBuildLabel() const { return Visible().Build; }
QLabel* TFormAbout::GetReleaseDateLabel() const { return Visible().ReleaseDate; }
QLabel* TFormAbout::GetCopyrightLabel() const { return Visible().Copyright; }

void TFormAbout::FillTexts()
{
    TRQAppInfo& info = GetRQAppInfo();
    // The title is the running brand's name, as its picture shows it (window
    // lists and the task bar show it although the box has no frame).
    setWindowTitle(info.IsQuentar ? QStringLiteral("Quentar") : QStringLiteral("Requant"));
    PanelRequant->setVisible(!info.IsQuentar);
    PanelQuentar->setVisible(info.IsQuentar);
    const TBrandPanel& p = Visible();

    p.Build->setText(QString::fromStdString(Translate("Build") + " " + info.GetFullVersionText()));
    if (!ReleaseDate.empty()) {
        p.ReleaseDate->setText(QString::fromStdString(Translate("Release date") + " " + ReleaseDate));
    } else {
        p.ReleaseDate->clear();
    }
    // Without a source the text is empty, the insertion finds no sign and returns "", and the
    // label keeps kDesignCopyright.
    std::string legal = LegalCopyrightSource ? LegalCopyrightSource() : std::string();
    std::string line = InsertCompanyAfterCopyrightSign(legal, info.GetCompanyName());
    if (!line.empty()) {
        p.Copyright->setText(QString::fromStdString(line));
    }

    // Both panels are switched, whichever is showing, and the pictures are left alone, so a splash
    // still shows the brand.
    for (const TBrandPanel* each : {&Quentar, &Requant}) {
        each->Build->setVisible(!Splash);
        each->ReleaseDate->setVisible(!Splash);
        each->Copyright->setVisible(!Splash);
    }
    if (Splash) {
        TimerClose->start();
    } else {
        TimerClose->stop();
    }
}

void TFormAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FillTexts();
}

void TFormAbout::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    ImageRQClick();
}

void TFormAbout::ImageRQClick()
{
    TimerClose->stop();
    close();
}

void TFormAbout::TimerCloseTimer()
{
    TimerClose->stop();
    close();
}

bool ExecuteAboutBox(QWidget* owner, bool splash, const std::string& releaseDate, std::function<void()> onDestroy)
{
    TFormAbout* box = nullptr;
    try {
        box = new TFormAbout(owner);
        box->SetSplash(splash);
        box->SetReleaseDate(releaseDate);
    } catch (...) {
        // When the constructor itself throws, box is still null and the delete does nothing; when
        // a setter throws, it frees the finished box.
        delete box;
        return false;
    }
    if (onDestroy) {
        // Connected before the box is shown, because the modal call below returns only after the
        // box has closed. The lambda keeps its own copy of the callback.
        QObject::connect(box, &QObject::destroyed, [onDestroy](QObject*) { onDestroy(); });
    }
    if (splash) {
        box->show();
    } else {
        box->exec();  // frees itself when it closes
    }
    return true;
}
