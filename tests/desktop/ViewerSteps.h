// The steps a user takes in QuentarLite, on the private desktop: each step
// uses only X input and checks only what the screen and the window titles
// show. Places on the screen are found from screenshots (the document area
// is the large plain region of the main window, a document window is what
// appears there when an image opens), never from the program's internals.
#pragma once

#include "desktop/DesktopSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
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
// The device-sized sample folder the build writes: $QL_DESKTOP_REALISTIC_SAMPLES,
// else <build>/samples/exported_images. Its patient "Okafor" has a
// multilayer panorama (five layers of one exposure) and an intraoral.
std::string RealisticSampleFolder();
// A copy of the sample folder's files in the folder "images" of temp; its path.
std::string CopySampleFolder(const std::string& temp);
// The files of folder whose names start with prefix, in name order; the
// series thumbnails ("_thumb" in the name) left out unless withThumbnails.
std::vector<std::filesystem::path> FilesStartingWith(const std::string& folder, const std::string& prefix,
                                                     bool withThumbnails = true);

// The folders a scenario writes DICOM files in, in the session's temp
// folder: "dicom-source" for the dumps and pixels they are made from,
// "dicom-folder" for the files the program starts on; both made.
struct DicomFolders {
    std::filesystem::path work;
    std::filesystem::path folder;
};
DicomFolders MakeDicomFolders(const Session& session);

class Viewer {
public:
    Viewer() = default;
    // On a screen of the given size.
    Viewer(int screenWidth, int screenHeight) : session(screenWidth, screenHeight) {}

    Session session;

    // ---- message boxes ----
    // A small dialog window of the program, once one is up: the newest (for
    // the check that none comes up).
    std::optional<Window> WaitForMessageBox(int timeoutMs);
    // Whether a window's title is the one the program gives the message
    // boxes of its own messages: its edition's name and version ("QUENTAR
    // Lite 1.0").
    static bool MessageBoxTitle(const std::string& title);
    // The box of one of the program's own messages (the start's, the start
    // failures'): a small dialog with that title, the newest. The folder
    // scan's window, which may still stand when the box comes, has none.
    std::optional<Window> WaitForProgramMessage(int timeoutMs);
    // The text of the box's details once OpenMessageDetails showed them
    // (selected and copied by keyboard; none when the box copies nothing).
    std::optional<std::string> MessageDetailsText(const Window& box);
    // Gives the box the keyboard (a click on its title bar) unless it has it.
    void ActivateBox(const Window& box);
    // Opens the details of a box that has them by keyboard (Tab, Space) and
    // waits until they make it taller: fails, saying what it saw, when Tab
    // changes nothing or the box goes away or stays as high as it was.
    testing::AssertionResult OpenMessageDetails(const Window& box);
    // Presses the box's OK by keyboard: fails when the box stays.
    testing::AssertionResult PressMessageBoxOk(const Window& box);

    // ---- the main road ----
    // Starts on the folder and waits for the main window and the patient search.
    testing::AssertionResult Start(const std::string& folder);
    // The rest of a start (the program runs): the main window and the
    // patient search, after whatever the start showed before them.
    testing::AssertionResult AwaitSearchAfterStart();
    std::optional<Window> MainWindow();
    // In the patient search: types the last name, searches, opens the patient.
    testing::AssertionResult OpenPatient(const std::string& lastName);
    // The number of thumbnails the image dialog shows once they have loaded.
    int ThumbnailCount();
    // In the image dialog: double-clicks the thumbnail at index (reading order).
    testing::AssertionResult DoubleClickThumbnail(int index);
    // The same, then waits for the dialog to close and the document window to settle.
    testing::AssertionResult OpenThumbnail(int index);
    // On a copy of the sample folder (CopySampleFolder, its path into
    // folder): the start, the sample patient, and its thumbnails shown.
    testing::AssertionResult OpenSamplePatientOnACopy(std::string& folder);
    // Start, patient, first image: the document window is up and drawn.
    testing::AssertionResult OpenPatientImage(const std::string& folder, const std::string& lastName, int thumbnail);
    // Start, patient and the patient's last thumbnail (the "Series" row of a
    // patient with a full-mouth series, the photograph of a check-up): fails
    // unless the image dialog shows more than moreThan thumbnails; the
    // document window is up and drawn.
    testing::AssertionResult OpenPatientLastImage(const std::string& folder, const std::string& lastName,
                                                  int moreThan = 1);

    // The document area of the main window (found when the patient opened)
    // and the document window of the opened image.
    Rect documentArea;
    Rect documentWindow;
    // The image part of the document window (inside its frame and title bar).
    Rect ImageRect() const;
    // Shots of the image part and of the document area, once they are still.
    Shot ImageShot();
    Shot AreaShot();

    // ---- the tool windows (their own top-level windows over the area) ----
    // The "Image control" or "Navigator" window when it shows.
    std::optional<Window> ToolWindow(const std::string& titleStart);
    // Where the shown tool windows cover the screen, with their frames.
    std::vector<Rect> ToolWindowFrames();
    // The document windows in the area: what covers its background, the
    // tool windows left out; and the share of the area that box covers.
    // Further masks leave out more (the area's scroll bars).
    Rect DocumentBox(const std::vector<Rect>& moreMasks = {});
    double DocumentShare();

    // ---- the toolbar ----
    // The toolbar's row between the menu bar and the document area.
    Rect ToolbarRect();
    // Its enabled buttons from left to right: the frame a button shows under
    // the pointer, and the pressed look of a checked one.
    std::vector<Rect> ToolbarButtons();
    // The button of the action caption: found when the buttons found are the
    // toolbar's actions but the ones named disabled now.
    std::optional<Rect> ToolbarButton(const std::string& caption, const std::vector<std::string>& disabledNow = {});

    // Fit to view (on at the start) off by its toolbar button: waits until Pan,
    // disabled while fit is on, is enabled.
    testing::AssertionResult TurnFitToViewOff();

    // ---- menus, by keyboard ----
    // The open menus (override-redirect popups of the program).
    std::vector<Window> Menus();
    void CloseMenus();
    // Alt+top opens a menu of the menu bar by its underlined letter; then each
    // key in turn (an entry's underlined letter, "Down", "Return"...).
    testing::AssertionResult Menu(const std::string& top, const std::vector<std::string>& keys);

    // Waits until the tile cells of count windows over the document area
    // (CellPattern, the tool windows left out) show a pattern that holds;
    // what names the wait, and the failure says the pattern last seen.
    testing::AssertionResult AwaitCells(const std::string& what, int count,
                                        const std::function<bool(const std::string&)>& holds);

    // Keeps the pointer where it changes nothing (hover effects).
    void ParkPointer();
    // A screenshot of the whole screen into the screens folder.
    void Save(const std::string& name);
    // Failure text with the program's output.
    std::string Output() const;
    // The image dialog's thumbnails in reading order, once it is still.
    std::vector<Rect> ThumbnailRects();

private:
    std::optional<Rect> FindDocumentArea(const Shot& main);
};

// The toolbar's actions from left to right (the graphics button shows only
// its drop-down arrow).
const std::vector<std::string>& ToolbarActions();
// Toolbar actions whose component this edition does not create: disabled
// (none at present: the print editor exists).
const std::vector<std::string>& DisabledInThisEdition();

// Bounding box of what covers the document area's background (document
// windows); empty when the area shows only its background. Pixels inside
// the masks (windows of their own over the area) do not count.
Rect ForeignBox(const Shot& area, const std::vector<Rect>& masks = {});
// Share of the area that box covers.
double ForeignShare(const Shot& area, const std::vector<Rect>& masks = {});

// The light grey of a full-mouth series window behind its slots.
bool IsSeriesTemplateGrey(const std::uint8_t* p);
// The middle of the first slot picture of a series window's shot: on every
// third row from fromRow down to the middle, the first stretch of 40 or more
// pixels that are neither the template's grey nor inside a mask and that
// vary like a picture (not a plain slot fill); none when no row has one.
std::optional<Point> FirstSlotPicture(const Shot& shot, const std::vector<Rect>& masks = {}, int fromRow = 0);

// The first field from the top whose inside passes the colour test: the
// first row holding a run of 60 or more such pixels, and the run's extent,
// grown down while the rows pass at its left end (empty: none).
Rect FirstField(const Shot& shot, const std::function<bool(const std::uint8_t*)>& inside);
// Dark (text) pixels of the shot inside r.
long DarkPixels(const Shot& shot, const Rect& r);

// Bounding box of the pixels that differ between two shots of one region
// (empty when none does).
Rect ChangedBox(const Shot& before, const Shot& after, int tolerance = 8);

// The cells in which the program tiles count windows over an area (its
// Tile layout): as many rows as the area's shape asks for, the columns to
// hold them all, row by row.
std::vector<Rect> TileCells(const Rect& area, int count);
// Share of the shot's rows outside the masks that are one colour: the
// document area's background is (plain or a vertical gradient), a window
// over it is not.
double PlainRowShare(const Shot& shot, const std::vector<Rect>& masks = {});
// How the tile cells of count windows over the area's shot show now, one
// letter a cell: "W" a window, "." the background, "?" neither clearly
// (the middle of each cell, the masks left out).
std::string CellPattern(const Shot& area, const std::vector<Rect>& masks, int count);
// Whether a cell pattern shows one window in one cell and every other cell
// clearly empty.
bool OneWindowInOneCell(const std::string& cells);

}  // namespace desktop
