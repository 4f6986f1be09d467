#pragma once
// The mouse hook of the button swapper for the program's own windows: an
// application-wide event filter that hands every mouse button event on with
// the left and right buttons exchanged, then tells the swapper what it saw.

#include "settings/MouseButtonSwapper.h"

#include <QObject>

class CQtMouseButtonSwapFilter : public QObject, public IRQMouseButtonHook {
public:
    explicit CQtMouseButtonSwapFilter(QObject* parent = nullptr);
    ~CQtMouseButtonSwapFilter() override;

    bool Install(TRQMouseButtonSwapper& swapper) override;
    void Remove() override;
    bool IsInstalled() const { return Swapper != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRQMouseButtonSwapper* Swapper = nullptr;
    bool Delivering = false;
};
