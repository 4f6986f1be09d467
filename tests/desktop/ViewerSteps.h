// The steps a user takes in QuentarLite, on the private desktop: each step
// uses only X input and checks only what the screen and the window titles
// show. Places on the screen are found from screenshots (the document area
// is the large plain region of the main window, a document window is what
// appears there when an image opens), never from the program's internals.
#pragma once

#include "desktop/DesktopSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The sample folder of exported images: $QL_DESKTOP_SAMPLES, else the
// repository's samples/exported_images.
std::string SampleFolder();
// The patient the main road opens there: $QL_DESKTOP_PATIENT, else the
// repository sample's "Almeida" (a panorama first, intraorals, a series last).
std::string SamplePatient();

class Viewer {
public:
    Session session;

    // ---- message boxes ----
    // A dialog window of the program that came up (the start failures' box).
    std::optional<Window> WaitForMessageBox(int timeoutMs);
    // Opens the box's details by keyboard where it has them (Tab, Space).
    void ShowMessageDetails(const Window& box);
    // Presses the box's OK by keyboard.
    void PressMessageBoxOk(const Window& box);

    // ---- the main road ----
    // Starts on the folder and waits for the main window and the patient search.
    testing::AssertionResult Start(const std::string& folder);
    std::optional<Window> MainWindow();
    // In the patient search: types the last name, searches, opens the patient.
    testing::AssertionResult OpenPatient(const std::string& lastName);
    // The number of thumbnails the image dialog shows once they have loaded.
    int ThumbnailCount();
    // In the image dialog: opens the thumbnail at index (reading order) by a double-click.
    testing::AssertionResult OpenThumbnail(int index);
    // Start, patient, first image: the document window is up and drawn.
    testing::AssertionResult OpenPatientImage(const std::string& folder, const std::string& lastName, int thumbnail);

    // The document area of the main window (found when the patient opened)
    // and the document window of the opened image.
    Rect documentArea;
    Rect documentWindow;
    // The image part of the document window (inside its frame and title bar).
    Rect ImageRect() const;
    // Shots of the image part and of the document area, once they are still.
    Shot ImageShot();
    Shot AreaShot();

    // ---- menus, by keyboard ----
    // The open menus (override-redirect popups of the program).
    std::vector<Window> Menus();
    void CloseMenus();
    // Alt+top opens a menu of the menu bar by its underlined letter; then each
    // key in turn (an entry's underlined letter, "Down", "Return"...).
    testing::AssertionResult Menu(const std::string& top, const std::vector<std::string>& keys);

    // Keeps the pointer where it changes nothing (hover effects).
    void ParkPointer();
    // A screenshot of the whole screen into the screens folder.
    void Save(const std::string& name);
    // Failure text with the program's output.
    std::string Output() const;

private:
    std::optional<Rect> FindDocumentArea(const Shot& main);
};

// Bounding box of what covers the document area's background (document
// windows); empty when the area shows only its background.
Rect ForeignBox(const Shot& area);
// Share of the area that box covers.
double ForeignShare(const Shot& area);

// Bounding box of the pixels that differ between two shots of one region
// (empty when none does).
Rect ChangedBox(const Shot& before, const Shot& after, int tolerance = 8);

}  // namespace desktop
