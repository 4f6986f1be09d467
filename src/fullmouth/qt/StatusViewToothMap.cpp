/*
 * Serves the editor's tooth-map port from a status view it owns: calls go straight to the view,
 * its two events are passed on in the port's terms, and map types are turned from 0 and 1 into
 * rqmtAdult and rqmtChild and back.
 */
#include "fullmouth/qt/StatusViewToothMap.h"

#include <QApplication>

#include "patients/RQStatusView.h"
#include "patients/qt/RQStatusViewForm.h"

TRQStatusViewToothMap::TRQStatusViewToothMap(std::unique_ptr<TRQStatusView> view) : View(std::move(view))
{
    // The status view's window passes the tooth map's press on with the
    // tooth number and quadrant in the place of the coordinates.
    View->OnToothMapMouseDown = [this](void*, TMouseButton button, TShiftState, int tooth, int) {
        if (OnToothClicked) {
            OnToothClicked(tooth, button == mbLeft);
        }
    };
    View->OnMapTypeChange = [this](void*) {
        if (OnMapTypeChanged) {
            OnMapTypeChanged(GetMapType());
        }
    };
}

// Defined here because TRQStatusView is only declared in the header, and deleting it needs the
// full type.
TRQStatusViewToothMap::~TRQStatusViewToothMap() = default;

void TRQStatusViewToothMap::SetVisible(bool visible) { View->SetVisible(visible); }

bool TRQStatusViewToothMap::GetVisible() const { return View->GetVisible(); }

// Only 1 means child; any other number becomes adult.
void TRQStatusViewToothMap::SetMapType(int type) { View->SetMapType(type == 1 ? rqmtChild : rqmtAdult); }

int TRQStatusViewToothMap::GetMapType() const { return View->GetMapType() == rqmtChild ? 1 : 0; }

void TRQStatusViewToothMap::SetChecked(int tooth, bool checked) { View->SetChecked(tooth, checked); }

bool TRQStatusViewToothMap::GetChecked(int tooth) const { return View->GetChecked(tooth); }

void TRQStatusViewToothMap::SetSettingsPath(const std::string& path) { View->SetSettingsPath(path); }

TRQToothMapFactory StatusViewToothMapFactory(const std::string& dictionaryName)
{
    return [dictionaryName]() -> std::unique_ptr<IRQTemplateToothMap> {
        std::unique_ptr<TRQStatusView> view = MakeStatusView(std::string(), dictionaryName);
        view->WindowFactory = [](TRQStatusView& owner) -> IRQStatusViewWindow* {
            // The parent is looked up when the window is made, because the editor calls the
            // factory in its constructor, before it is modal.
            return new TRQStatusViewForm(owner, QApplication::activeModalWidget());
        };
        return std::make_unique<TRQStatusViewToothMap>(std::move(view));
    };
}
