/*
 * Maps a form state number to the text and flags of the status form.
 */
#include "capture/CBCTFormState.h"

#include "settings/Translator.h"

TRQCBCTFormView CBCTFormView(int state, std::string& infoText)
{
    TRQCBCTFormView view;
    switch (state) {
    case 1:
        view.Text = Translate("Ready for capturing");
        // Clears the caller's string, so that the last image's info does not return in state 5.
        infoText.clear();
        break;
    case 2:
        view.Text = Translate("Processing, please wait");
        break;
    case 3:
        view.Text = Translate("Recovering image");
        break;
    case 4:
        view.Text = Translate("Starting capture");
        break;
    case 5:
        // An info text "Scout" gives "Image ready, Scout", each part translated by itself.
        view.Text = Translate("Image ready") + ", " + Translate(infoText);
        break;
    case 6:
        view.Text = Translate("Cone Beam 3D device image processing error");
        break;
    case 7:
        view.Text = Translate("Cone Beam 3D device error");
        break;
    case 8:
        view.Text = Translate("Canceling");
        break;
    default:
        break;
    }
    // Only 0 hides the form; an unlisted state such as 9 shows it without text.
    view.Visible = state != 0;
    view.Green = state == 1;
    view.Animated = state == 2;
    return view;
}
