#pragma once
// The about box: a borderless picture window with the brand's picture, the
// build (the program's full version), the release date and the copyright
// line. Modal, it closes at a click; in splash mode it shows without its texts
// and closes itself after three seconds (or at a click).

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QTimer;
class QWidget;

// The release date the build was configured with, in the form "Mmm dd yyyy".
std::string GetBuildDateString();
// "Mmm dd yyyy" (English month names Jan to Dec) in the locale's short date
// form; "" when the text is no such date.
std::string BuildDateToDisplayText(const std::string& buildDate);
// The copyright line: the company inserted after the first copyright sign of
// the legal copyright text; "" when the text carries no copyright sign.
std::string InsertCompanyAfterCopyrightSign(const std::string& legalCopyright, const std::string& company);

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* owner = nullptr);

    void SetSplash(bool splash) { Splash = splash; }
    bool GetSplash() const { return Splash; }
    void SetReleaseDate(const std::string& text) { ReleaseDate = text; }
    const std::string& GetReleaseDate() const { return ReleaseDate; }

    // The legal copyright text of the program; by default none, which leaves
    // the built-in copyright line. Replaceable for tests.
    std::function<std::string()> LegalCopyrightSource;

    QWidget* GetPanelQuentar() const { return PanelQuentar; }
    QWidget* GetPanelRequant() const { return PanelRequant; }
    // The labels of the visible brand's panel.
    QLabel* GetPictureLabel() const;
    QLabel* GetBuildLabel() const;
    QLabel* GetReleaseDateLabel() const;
    QLabel* GetCopyrightLabel() const;
    QTimer* GetCloseTimer() const { return TimerClose; }

    // A click on the picture or a label, and the close timer's tick.
    void ImageRQClick();
    void TimerCloseTimer();

    // The built-in copyright line of both panels.
    static const char* const kDesignCopyright;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct TBrandPanel {
        QWidget* Panel = nullptr;
        QLabel* Picture = nullptr;
        QLabel* Build = nullptr;
        QLabel* ReleaseDate = nullptr;
        QLabel* Copyright = nullptr;
    };
    TBrandPanel MakePanel(const char* name, bool quentar);
    const TBrandPanel& Visible() const;
    void FillTexts();

    bool Splash = false;
    std::string ReleaseDate;
    QWidget* PanelQuentar = nullptr;
    QWidget* PanelRequant = nullptr;
    TBrandPanel Quentar;
    TBrandPanel Requant;
    QTimer* TimerClose = nullptr;
};

// Makes an about box owned by `owner`. Splash: shown modeless (the box frees
// itself when it closes); otherwise shown modal, returning once it closes.
// `onDestroy` runs when the box is destroyed. False when it could not be made.
bool ExecuteAboutBox(QWidget* owner, bool splash, const std::string& releaseDate, std::function<void()> onDestroy);
