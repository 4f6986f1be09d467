#pragma once
// The screenshot hook: with QUENTARLITE_SCREENSHOT=file.png the program,
// once its start has ended (or waits in the dialog it opened after the scan)
// and the event loop is idle, paints every visible
// top-level window at its position into one PNG and closes normally. When
// the start has not ended after the time-out, it writes what is shown and
// the program ends with exit code 1, whichever event loop runs then or
// later (a message box's during the start included).

#include <QObject>
#include <QPointer>
#include <QString>

#include "FormMain.h"

class TRQScreenshotHook : public QObject {
    Q_OBJECT
public:
    explicit TRQScreenshotHook(const QString& path, int timeoutMs = 45000);
    void SetForm(TFormMain* form) { Form = form; }

    // Paints the visible top-level windows into one image file; false, with
    // the reason in why when given, when it cannot be written.
    static bool WriteScreenshot(const QString& path, QString* why = nullptr);
    bool Written() const { return Done; }
    int ExitCode() const { return Code; }

private:
    void Poll();
    void Finish(bool timedOut);
    // Writes the screenshot; a failure is said on standard error.
    bool Write();

    QPointer<TFormMain> Form;
    QString Path;
    bool Ended = false;  // written, or tried once
    bool Done = false;
    bool TimedOut = false;
    int Code = 0;
};
