#pragma once
// The template editor's tooth map over the status view: the editor's small
// tooth-map port served by a TRQStatusView of its own (window, settings,
// checked teeth and map type are the status view's).

#include <memory>
#include <string>

#include "fullmouth/qt/ToothMapPort.h"

class TRQStatusView;

class TRQStatusViewToothMap : public IRQTemplateToothMap {
public:
    explicit TRQStatusViewToothMap(std::unique_ptr<TRQStatusView> view);
    ~TRQStatusViewToothMap() override;

    void SetVisible(bool visible) override;
    bool GetVisible() const override;
    void SetMapType(int type) override;
    int GetMapType() const override;
    void SetChecked(int tooth, bool checked) override;
    bool GetChecked(int tooth) const override;
    void SetSettingsPath(const std::string& path) override;

    TRQStatusView* StatusView() const { return View.get(); }

private:
    std::unique_ptr<TRQStatusView> View;
};

// Makes the editor's tooth maps. The window is made as a tool window of the
// modal window that is up when it shows (the editor), so that the modal
// editor does not block clicks on the map.
TRQToothMapFactory StatusViewToothMapFactory(const std::string& dictionaryName = std::string());
