#pragma once
// The tooth map the template editor shows for intraoral slots: the status
// view's tooth map window. The editor reaches it through this port, made by
// the factory the program hands in; without one the editor has no tooth map.

#include <functional>
#include <memory>
#include <string>

class IRQTemplateToothMap {
public:
    virtual ~IRQTemplateToothMap() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual bool GetVisible() const = 0;
    // 0 adult, 1 child.
    virtual void SetMapType(int type) = 0;
    virtual int GetMapType() const = 0;
    virtual void SetChecked(int tooth, bool checked) = 0;
    virtual bool GetChecked(int tooth) const = 0;
    virtual void SetSettingsPath(const std::string& path) = 0;

    // A tooth clicked (its number, whether with the left button) and the map
    // type chosen on the map.
    std::function<void(int tooth, bool leftButton)> OnToothClicked;
    std::function<void(int type)> OnMapTypeChanged;
};

using TRQToothMapFactory = std::function<std::unique_ptr<IRQTemplateToothMap>()>;
