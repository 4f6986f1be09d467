// The dispatch table: the 297 action names the handler serves, each with its
// routine and the argument that routine receives (none, a fixed value of the
// family, or the action's Tag).

#include "shell/RQActionHandler.h"

// Builds the dispatch data that lets one lookup replace a long chain of name comparisons: each row
// ties an action name to the routine's printable name, the kind of argument, a family value and a
// small function that makes the call. FindRoute and HandleAction work on these rows, and Route
// receives the chosen row with its argument. The rows share no state; a call acts on the handler
// passed in. The routine text, the value and the call are kept in step by hand, because the
// compiler checks none of them against the others.
const std::vector<TRQActionRoute>& TRQActionHandler::GetRoutes()
{
    // The table is a function-local static, so it is built once, on the first call, and C++
    // guarantees that two threads arriving together still build it once. Rows are filled by
    // position: Action, Routine, Argument, Value, Run. A lambda converts to the plain function
    // pointer in Run only while it captures nothing; adding a capture would stop the row from
    // compiling. The void casts in the lambdas just silence unused-parameter warnings and change
    // nothing in rows that do use the parameters.
    static const std::
      vector<TRQActionRoute>
          routes =
              {
                  {"ActionEndCapture_ZORV", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The name travels on with the call because Value is 0 in every row that
                     // leads to Capture: the name is the sole thing that tells one device or
                     // request from another. This is also the one row that ends a capture, and it
                     // goes through the same routine as the rows that start one.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Cendro_LumatFMS", "Capture", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The FMS form of a capture has a row of its own instead of a flag. Value
                     // stays 0 here as in the plain form, so the ending of the name is what
                     // separates the two requests inside Capture.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Cendro_Lumat", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This name is the beginning of the FMS name in the row before it, and
                     // ActionStartCapture_Cendro is in turn the beginning of this one. Since whole
                     // names are compared, none of the three can be taken for another, whatever
                     // their order in the table.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCendroLumatSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The settings name drops both the StartCapture_ part and the underscore
                     // inside the device name: Cendro_Lumat becomes CendroLumat. A settings name
                     // therefore cannot be built from the start name by adding a suffix; it has to
                     // be spelled as it stands in the row.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCendroLumatMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Capture is more than a start routine: settings and maintenance requests of
                     // a device arrive there too. Code added at its top runs for those names as
                     // well, not just for real captures.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Morrant3D", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Morrant3D and Morrant are two separate names, with the second served by a
                     // row much further down. Changing one leaves the other as it is.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_VozerIvi", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This device is served by a start name alone. ActionVozerIviSettings, for
                     // example, matches no row, so such an action would end as an unknown one and
                     // not fall back to this row.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_VQDVJD", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The name reaches Capture exactly as the action carries it, with no trimming
                     // or change of case, so comparisons there must use the same spelling as the
                     // table.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Scantrova_One", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Scantrova_One and Scantrova are different devices to the table: each has
                     // its own start, FMS, settings and maintenance names, eight rows in all.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Scantrova_OneFMS", "Capture", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Three names begin with ActionStartCapture_Scantrova_One or differ from it
                     // by the FMS ending alone, so a prefix test inside Capture would have to try
                     // the longer name first; an exact comparison needs no such order.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionScantrovaOneSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The underscore of Scantrova_One is gone in this name.
                     // ActionScantrova_OneSettings would not be found.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionScantrovaOneMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Taking away One gives ActionScantrovaMaintenanceTool, which is also a valid
                     // name and serves the other device. A slip in the spelling here would thus
                     // open a different request and not raise an error.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Vistrel", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Vistrel has four names in the table. Three stand together here, while its
                     // FMS name follows after the ZentaM rows; position has no meaning, so rows
                     // may be moved without changing behaviour.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionVistrelSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // A request for settings needs no separate argument kind: like a start
                     // request it is marked rqraFixed with 0, and the name carries the whole
                     // meaning.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionVistrelMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // An exception thrown by the routine leaves the lambda as it is, since no row
                     // catches anything. Handling belongs to the routine or to the code that runs
                     // the row.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_SmallZentaM", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The small sensor is known by the name alone. EnsureZentaMSensorAssociation
                     // expects 2 for small, but the value in this row is 0, so arg must not be
                     // handed on as a device kind.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_LargeZentaM", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // For the large sensor the device kind is 3, again not held in the row. Small
                     // and large differ here just in the name, and both deliver 0 as arg.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_SmallZentaMFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Size and form are both folded into one name: Small gives the sensor and FMS
                     // the target. Two sizes, or a choice by the user, times plain or FMS make the
                     // six ZentaM capture names of the table.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_LargeZentaMFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The name must be matched in full before its parts are used:
                     // ActionStartCapture_LargeZentaM is a prefix of it, and a loose test would
                     // lose the FMS part.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_SelectZentaM", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // With this name the sensor size is not known in advance. SelectZentaMSensor
                     // hands it back through its reference parameter and returns false when no
                     // sensor was chosen, in which case the size must not be used.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_SelectZentaMFMS", "Capture", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Here too the size comes from a choice and not from the name, so the name
                     // settles just one thing: that the FMS form of the capture is wanted.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_VistrelFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The FMS counterpart of ActionStartCapture_Vistrel, placed apart from it.
                     // When a Vistrel name is changed, this row has to be looked for separately.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Quentar3D", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Quentar3D is the beginning of Quentar3Dx in the next row. With exact
                     // comparison the shorter name never catches the longer one.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Quentar3Dx", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The final x is lower case and counts: the lookup is case-sensitive, so
                     // ActionStartCapture_Quentar3DX would not be found.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Flarix", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Flarix captures go through Capture, but its settings do not:
                     // ActionFlarixSettingsDialog leads to OptionsDialog with mode 3. A search for
                     // the device's handling has to cover both routines.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_FlarixFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The FMS row differs from the plain Flarix row in the name alone; the
                     // routine text and the value are the same, so a record of routine and
                     // argument without the name cannot tell them apart.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Brisa", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Brisa and BrisaE are kept apart throughout: start, settings and maintenance
                     // exist once for each, with the E directly after Brisa in all three names.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_BrisaE", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Neither Brisa nor BrisaE has an FMS name, so adding FMS to this name gives
                     // an action the table does not serve.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionBrisaSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // ActionBrisaSettings and ActionBrisaESettings differ by one letter and both
                     // are valid, so a typing slip selects the other device silently.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionBrisaESettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The E belongs to the device name and not to the word Settings; the matching
                     // start name is ActionStartCapture_BrisaE.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Morrant", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This row serves the plain Morrant name. The 3D name has its own row near
                     // the top of the table, and both end in the same routine, which has to
                     // separate them by the full name.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Pilo", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Pilo follows the same split as Flarix: captures come here, while its
                     // settings are page mode 4 of OptionsDialog.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_PiloFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The call is virtual, as it is for the other routines in the table, so a
                     // class derived from the handler can replace Capture and the row needs no
                     // change.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_VQ300", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // VQ300, VQ30 and VQ3 are three names of which each shorter one starts the
                     // longer. For the action ActionStartCapture_VQ300 the lookup passes over the
                     // VQ3 and VQ30 rows, because the text must be equal to the end.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Cendro", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Four names belong to plain Cendro: start, FMS, settings and maintenance.
                     // The four Cendro_Lumat names are a separate set.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_CendroFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Cendro and FMS join without an underscore, as in the other FMS names of the
                     // table.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCendroSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Compare ActionCendroLumatSettings: inserting Lumat switches the device
                     // while the routine and the value stay the same.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCendroMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The maintenance tool is reached through the action name like any other
                     // request; nothing in the row says whether a device is connected, so that
                     // question is left to Capture.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionBrisaMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The Brisa maintenance row stands apart from the Brisa start and settings
                     // rows, after those of Cendro.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionBrisaEMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Six rows serve Brisa and BrisaE together, and this is the last of them.
                     // Removing one of the two devices means removing three rows and the matching
                     // names in Capture.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_VQ3", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The shortest of the VQ3 family. If the lookup were ever changed to accept
                     // prefixes, this row would also catch VQ30 and VQ300, depending on the order
                     // of the rows.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionVQ3Settings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Settings exist for VQ3 but for neither VQ30 nor VQ300; ActionVQ30Settings
                     // would be reported as unknown.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionVQ3MaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The same holds for maintenance: VQ3 is the one name of its family that has
                     // such a row.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_XQV", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // XQV has start, settings and maintenance names but no FMS name.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionXQVSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Arg is passed along although it is 0, because the routine's signature of
                     // name and number is shared by the operations that the handler carries out
                     // itself.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionXQVMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The Run functions return nothing, so a refused or failed request cannot be
                     // told from a completed one by the code that ran the row. Any report has to
                     // come from the routine.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_VQ30", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // An action named VQ30 is served here and not by the VQ3 or VQ300 rows; the
                     // three share the routine and the value 0, which leaves the name as their one
                     // difference.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionRecaptureLastImage", "ExecuteRecaptureLastImage",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Recapture does not go through Capture. The routine takes no parameters, so
                     // it has to find the image to repeat from the handler's own state and
                     // components.
                     h.ExecuteRecaptureLastImage();
                   }},
                  {"ActionRecaptureSelectedImage",
                   "ExecuteRecaptureSelectedImage", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Last and selected are two routines and not one with a flag. Both rows are
                     // marked rqraNone, and their 0 is a filler that no routine receives.
                     h.ExecuteRecaptureSelectedImage();
                   }},
                  {"ActionStartCapture_TRM450", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // TRM450 has start, FMS and settings rows but no maintenance row.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_TRM450FMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The FMS ending follows the digits directly: TRM450FMS. There is no
                     // separator that code could split the name at.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionTRM450Settings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Settings for this device are asked for through Capture and not through
                     // OptionsDialog, unlike those of Flarix and Pilo.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Scantrova", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // For the device without One the four names are complete: start, FMS,
                     // settings and maintenance. None of them can be reached with a Scantrova_One
                     // name.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_ScantrovaFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // ScantrovaFMS and Scantrova_OneFMS are both served; the text between
                     // Scantrova and FMS decides the device.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionScantrovaSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This is the settings name that remains when One is left out, so it must not
                     // be treated as a general entry for both Scantrova devices.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionScantrovaMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The Routine column says Capture for this row too. In a log or a test that
                     // notes only the routine, maintenance requests look the same as captures, so
                     // the action name should be noted with it.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Pantrova", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Pantrova resembles Scantrova in all but the first letters, and both are
                     // valid, which makes the full spelling matter when names are typed by hand.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionPantrovaSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Pantrova has its own settings name; Pantrovaplus has none in the table.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionPantrovaMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // No Pantrova row has an FMS form, so the set for this device is start,
                     // settings and maintenance.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Pantrovaplus", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The word plus is written in lower case and without a separator. Pantrova is
                     // a prefix of it, but the exact lookup keeps the two devices apart.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Quibo", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // A further device with the full set of four names. Adding a device of this
                     // kind means up to four rows here and a matching branch for each name in
                     // Capture; a row without a branch would be found by the lookup and still lead
                     // nowhere useful.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_QuiboFMS", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The new form of a capture must be added as a whole name. Nothing in the
                     // dispatch removes an FMS ending and tries again with the plain name.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionQuiboSettings", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Quibo settings and maintenance follow the common pattern of device name
                     // plus Settings or MaintenanceTool.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionQuiboMaintenanceTool", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The run of device rows that began with ActionEndCapture_ZORV ends here. The
                     // TWAIN and Intra names also lead to Capture but stand near the end of the
                     // table.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionExit", "ExecuteExit", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // From here on many rows call a routine named Execute plus the rest of the
                     // action name. These take no argument and do not learn which action called
                     // them, so such a routine cannot be shared by two names that need different
                     // behaviour.
                     h.ExecuteExit();
                   }},
                  {"ActionOpenPatient", "ExecuteOpenPatient", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Opening and creating a patient are separate routines, and neither receives
                     // a patient: the choice is made inside the routine.
                     h.ExecuteOpenPatient();
                   }},
                  {"ActionNewPatient", "ExecuteNewPatient", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteNewPatient();
                   }},
                  {"ActionOptionsDialog", "OptionsDialog", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Mode 0 is the plain options dialog. The same routine serves four more names
                     // with modes 1 to 4, so a new page needs a new number here and the same
                     // number understood in OptionsDialog.
                     h.OptionsDialog(action.GetName(), arg);
                   }},
                  {"ActionShowAboutBox", "ExecuteShowAboutBox", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The handler also has an OnShowAboutBox callback. An empty std::function
                     // throws when it is called, so such callbacks have to be tested before use.
                     h.ExecuteShowAboutBox();
                   }},
                  {"ActionEditTemplate", "ExecuteEditTemplate", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditTemplate();
                   }},
                  {"ActionMonitorTest", "ExecuteMonitorTest", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The monitor test has a routine of its own, separate from the three
                     // DeviceCheck names, and the screen size that MonitorTestFileName needs is
                     // not part of the row.
                     h.ExecuteMonitorTest();
                   }},
                  {"ActionOnScreenKeyboard", "OnScreenKeyboard", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The routine receives the name although this is the one row leading to it,
                     // since it follows the shared signature of name and number. The command text
                     // is not in the table; it belongs to the settings.
                     h.OnScreenKeyboard(action.GetName(), arg);
                   }},
                  {"ActionLightBox", "LightBox", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // LightBox is the name of a handler method and also of a pointer in the
                     // components struct. The method is called whatever the pointer holds; the
                     // test for null has to be made inside the method.
                     h.LightBox(action.GetName(), arg);
                   }},
                  {"ActionContactInfo", "ContactInfo", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // ContactInfo, LegalInfo and SystemInfo are three methods with the same
                     // parameters, so exchanging two of them in the rows would compile without a
                     // complaint.
                     h.ContactInfo(action.GetName(), arg);
                   }},
                  {"ActionSystemInfo", "SystemInfo", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The third argument kind, Tag, plays no part here: the row is rqraFixed and
                     // its 0 has no alternatives, as no other row calls this method.
                     h.SystemInfo(action.GetName(), arg);
                   }},
                  {"ActionToggleImageController", "ToggleToolWindow", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // One routine toggles four tool windows: image controller, status view,
                     // navigator and notifier. All four rows pass 0, so the window is chosen by
                     // the action name, and renaming an action means changing the name test in
                     // ToggleToolWindow too.
                     h.ToggleToolWindow(action.GetName(), arg);
                   }},
                  {"ActionToggleStatusView", "ToggleToolWindow", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The number cannot be used as an index of the window; it is 0 here just as
                     // it is for the image controller.
                     h.ToggleToolWindow(action.GetName(), arg);
                   }},
                  {"ActionImageDefaultsDialog", "OptionsDialog", rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Despite its own name this action opens the same dialog as
                     // ActionOptionsDialog, with mode 1 in place of 0.
                     h.OptionsDialog(action.GetName(), arg);
                   }},
                  {"ActionToggleMeasurementToolbar", "ToggleToolbar", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Three toolbars share this routine: measurement, drawings and flip/rotate.
                     // As with the tool windows, 0 is passed each time and the name makes the
                     // choice.
                     h.ToggleToolbar(action.GetName(), arg);
                   }},
                  {"ActionToggleDrawingsToolbar", "ToggleToolbar", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // ActionToggleDrawingsToolbar concerns the toolbar; ActionToggleDrawings,
                     // without the last word, is a different action that leads to
                     // ExecuteToggleDrawings.
                     h.ToggleToolbar(action.GetName(), arg);
                   }},
                  {"ActionZentaSettingsDialog", "OptionsDialog", rqraFixed, 2,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Mode 2 of the options dialog. The name is one letter short of
                     // ActionZentaMSettingsDialog, which has a routine of its own, so the M
                     // decides which dialog appears.
                     h.OptionsDialog(action.GetName(), arg);
                   }},
                  {"ActionImportDICOMImagePatient", "ImportDICOMImage",
                   rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The 1 is the withPatientData argument. The counterpart
                     // ActionImportDICOMImage calls the same routine with 0, and as the name is
                     // not passed, this number is the one difference between them.
                     h.ImportDICOMImage(arg);
                   }},
                  {"ActionDeviceInstallDialog", "DeviceInstallDialog",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The method has the same name as a pointer in the components struct, which
                     // may be null when the dialog was not created.
                     h.DeviceInstallDialog(action.GetName(), arg);
                   }},
                  {"ActionLaunchFile", "ExecuteLaunchFile", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteLaunchFile();
                   }},
                  {"ActionToggleNavigator", "ToggleToolWindow", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The third of the tool-window names. Its component pointer has the same
                     // interface type as those of the other three windows, which is what lets one
                     // routine handle them all.
                     h.ToggleToolWindow(action.GetName(), arg);
                   }},
                  {"ActionToggleFlipRotateToolbar", "ToggleToolbar", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // One name covers both flipping and rotating because it concerns the toolbar;
                     // the operations themselves are four separate actions further down.
                     h.ToggleToolbar(action.GetName(), arg);
                   }},
                  {"ActionToggleStudyManager", "ToggleStudyManager", rqraFixed,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The study manager has its own toggle routine. Its component is an
                     // IRQStudyManager and not an IRQToolWindow, so it cannot be treated as a
                     // fifth window of ToggleToolWindow.
                     h.ToggleStudyManager(action.GetName(), arg);
                   }},
                  {"ActionShowWorklist", "ExecuteShowWorklist", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The row calls ExecuteShowWorklist and not ShowWorklist. The latter returns
                     // a bool, which a Run function has no way to pass on.
                     h.ExecuteShowWorklist();
                   }},
                  {"ActionDICOMSettingsDialog", "DicomSettingsDialog",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The action spells DICOM in capitals while the method is
                     // DicomSettingsDialog. The Routine text follows the method, so a search by
                     // the action's spelling misses it.
                     h.DicomSettingsDialog(action.GetName(), arg);
                   }},
                  {"ActionDICOMDIRFromDirectory",
                   "ExecuteDICOMDIRFromDirectory", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Three actions deal with a DICOMDIR, and each has its own routine without
                     // arguments: from a directory, import and export. Any folder or file has to
                     // be obtained inside the routine.
                     h.ExecuteDICOMDIRFromDirectory();
                   }},
                  {"ActionDICOMDIRImport", "ExecuteDICOMDIRImport", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteDICOMDIRImport();
                   }},
                  {"ActionDICOMDIRExport", "ExecuteDICOMDIRExport", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteDICOMDIRExport();
                   }},
                  {"ActionDICOMVerification", "ExecuteDICOMVerification",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The routine gets no target from the row; what it is to verify has to come
                     // from the handler's components or settings.
                     h.ExecuteDICOMVerification();
                   }},
                  {"ActionDICOMMode", "SelectDicomMode", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The two modes are set by two routines and not by one toggle, so repeating
                     // the same action asks for the same mode again and does not switch back.
                     h.SelectDicomMode(action.GetName(), arg);
                   }},
                  {"ActionNormalMode", "SelectNormalMode", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The counterpart of the DICOM mode row. Both routines take the name and a 0,
                     // neither of which adds information, as each is reached from a single row.
                     h.SelectNormalMode(action.GetName(), arg);
                   }},
                  {"ActionQueryRetrieve", "ExecuteQueryRetrieve", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteQueryRetrieve();
                   }},
                  {"ActionToggleNotifier", "ToggleToolWindow", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The fourth and last tool-window name. The Notifier pointer, like the others
                     // in the components struct, starts as null.
                     h.ToggleToolWindow(action.GetName(), arg);
                   }},
                  {"ActionShowRecoTaskList", "ExecuteShowRecoTaskList",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteShowRecoTaskList();
                   }},
                  {"ActionCaptureDefaultsDialog", "CaptureSettingsDialog",
                   rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The value 1 marks the capture defaults. The other caller of
                     // CaptureSettingsDialog is the CBCT action, which passes 0, so these two
                     // numbers must stay different.
                     h.CaptureSettingsDialog(action.GetName(), arg);
                   }},
                  {"ActionZentaMSettingsDialog", "ZentaMSettingsDialog",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Not to be confused with ActionZentaSettingsDialog: with the M the call goes
                     // to this routine and not to mode 2 of the options dialog.
                     h.ZentaMSettingsDialog(action.GetName(), arg);
                   }},
                  {"ActionMouseButtonSwap", "ExecuteMouseButtonSwap", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteMouseButtonSwap();
                   }},
                  {"ActionToggleTouchPanelMode", "ExecuteToggleTouchPanelMode",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The routine is told nothing about the wanted state, so it has to work from
                     // the current one. Running the action twice is two separate toggles.
                     h.ExecuteToggleTouchPanelMode();
                   }},
                  {"ActionFiducialCalibration", "ExecuteFiducialCalibration",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This starts with the plain calibration name; updating and resetting the
                     // calibration data are separate actions near the slice-angle rows.
                     h.ExecuteFiducialCalibration();
                   }},
                  {"ActionDeviceCheckStart", "DeviceCheckStart", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Start, configure and report are three methods with one row each. The name
                     // and the 0 they receive do not distinguish anything; the choice of method
                     // does.
                     h.DeviceCheckStart(action.GetName(), arg);
                   }},
                  {"ActionDeviceCheckConfigure", "DeviceCheckConfigure",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The DeviceCheck component may be null, and the row runs regardless, so the
                     // routine has to test the pointer before it uses the front end.
                     h.DeviceCheckConfigure(action.GetName(), arg);
                   }},
                  {"ActionDeviceCheckReport", "DeviceCheckReport", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The order of start, configure and report is not enforced by the table. A
                     // report may be requested before any check was started, and the routine has
                     // to cope with that.
                     h.DeviceCheckReport(action.GetName(), arg);
                   }},
                  {"ActionCBCTSettingsDialog", "CaptureSettingsDialog",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 0 selects the CBCT settings and 1 the capture defaults. Here 0 is a
                     // real choice, not a filler as it is in the rqraNone rows.
                     h.CaptureSettingsDialog(action.GetName(), arg);
                   }},
                  {"ActionFlarixSettingsDialog", "OptionsDialog", rqraFixed, 3,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Mode 3 of the options dialog. The modes run 0 options, 1 image defaults, 2
                     // Zenta, 3 Flarix and 4 Pilo, without a gap.
                     h.OptionsDialog(action.GetName(), arg);
                   }},
                  {"ActionPiloSettingsDialog", "OptionsDialog", rqraFixed, 4,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Mode 4 is the highest in the table, so the next page added to OptionsDialog
                     // would take 5.
                     h.OptionsDialog(action.GetName(), arg);
                   }},
                  {"ActionStayOnTopDisplay", "ExecuteStayOnTopDisplay",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteStayOnTopDisplay();
                   }},
                  {"ActionTestTools", "ExecuteTestTools", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The count of requests and the time of the last one are members of the
                     // handler, not of the row. Requests count together only when they reach the
                     // same handler object; a second handler starts again from 0.
                     h.ExecuteTestTools();
                   }},
                  {"ActionToggleSlotTitle", "ExecuteToggleSlotTitle", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleSlotTitle();
                   }},
                  {"ActionRegistrationFeedback", "ExecuteRegistrationFeedback",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The action name goes no further than the lookup here, as the routine has no
                     // parameter for it.
                     h.ExecuteRegistrationFeedback();
                   }},
                  {"ActionLegalInfo", "LegalInfo", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The last of the small information dialogs, listed apart from contact and
                     // system information. Like them it is called with its name and 0.
                     h.LegalInfo(action.GetName(), arg);
                   }},
                  {"ActionVKTLanguageChanged", "ExecuteVKTLanguageChanged",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The name reports a change that has happened and does not ask for one, which
                     // is why no language is passed along.
                     h.ExecuteVKTLanguageChanged();
                   }},
                  {"ActionInvertGrayscale", "ExecuteInvertGrayscale", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteInvertGrayscale();
                   }},
                  {"ActionFilterEdgeDetectDiag1",
                   "ExecuteFilterEdgeDetectDiag1", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Edge detection has five actions, each with its own routine: two diagonals,
                     // horizontal, vertical and all. Unlike the tools, the direction is not a
                     // number in the table, so a new direction needs a new method and not just a
                     // new value.
                     h.ExecuteFilterEdgeDetectDiag1();
                   }},
                  {"ActionFilterEdgeDetectDiag2",
                   "ExecuteFilterEdgeDetectDiag2", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Diag1 and Diag2 differ by the digit in the method name. A mix-up between
                     // the lambda and the Routine text would compile and show only in behaviour.
                     h.ExecuteFilterEdgeDetectDiag2();
                   }},
                  {"ActionFilterEdgeDetectHorz", "ExecuteFilterEdgeDetectHorz",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Filter rows pass no strength or type. The numeric type that ApplyFilter
                     // takes is therefore not to be found in the table.
                     h.ExecuteFilterEdgeDetectHorz();
                   }},
                  {"ActionFilterEdgeDetectVert", "ExecuteFilterEdgeDetectVert",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterEdgeDetectVert();
                   }},
                  {"ActionFilterEmboss", "ExecuteFilterEmboss", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterEmboss();
                   }},
                  {"ActionFilterNoiseReduction", "ExecuteFilterNoiseReduction",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterNoiseReduction();
                   }},
                  {"ActionLinearRoiTool", "SelectTool", rqraFixed, 20,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // SelectTool gets a number and not the name, so the number is the whole
                     // identity of the tool. The region tools take 20 to 24, a block of their own
                     // above the drawing tools.
                     h.SelectTool(arg);
                   }},
                  {"ActionEqualizedRoiTool", "SelectTool", rqraFixed, 21,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // If two rows held the same number, the two actions would become the same
                     // tool without any error, as the routine cannot see which action was used.
                     h.SelectTool(arg);
                   }},
                  {"ActionEqualizedCyanRoiTool", "SelectTool", rqraFixed, 22,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 22, the cyan form of the equalized region, is a separate tool and not
                     // an option of 21.
                     h.SelectTool(arg);
                   }},
                  {"ActionMagnificationRoiTool", "SelectTool", rqraFixed, 23,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 23 magnifies without equalizing, going by the names; its equalized
                     // partner is 24 and stands later in the table.
                     h.SelectTool(arg);
                   }},
                  {"ActionToggleRois", "ExecuteToggleRois", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Showing or hiding the regions is separate from choosing a region tool; this
                     // routine takes no tool number.
                     h.ExecuteToggleRois();
                   }},
                  {"ActionImagePresetLinear", "ExecuteImagePresetLinear",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Five presets follow the pattern of one routine each: linear, log and three
                     // levels ending in Eq. None is passed as a number, so the table gives no
                     // order among them.
                     h.ExecuteImagePresetLinear();
                   }},
                  {"ActionImagePresetLog", "ExecuteImagePresetLog", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImagePresetLog();
                   }},
                  {"ActionImagePresetHighEq", "ExecuteImagePresetHighEq",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImagePresetHighEq();
                   }},
                  {"ActionImagePresetMedEq", "ExecuteImagePresetMedEq",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImagePresetMedEq();
                   }},
                  {"ActionImagePresetLowEq", "ExecuteImagePresetLowEq",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImagePresetLowEq();
                   }},
                  {"ActionApplyDefaultSettings", "ExecuteApplyDefaultSettings",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Applying the default settings and restoring the original are two different
                     // actions with two routines; neither is an argument of the other.
                     h.ExecuteApplyDefaultSettings();
                   }},
                  {"ActionRestoreOriginal", "ExecuteRestoreOriginal", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteRestoreOriginal();
                   }},
                  {"ActionFilterEdgeDetectAll", "ExecuteFilterEdgeDetectAll",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The All form stands apart from the four single directions. It has its own
                     // routine and does not run the other four rows in turn.
                     h.ExecuteFilterEdgeDetectAll();
                   }},
                  {"ActionEqMagnificationRoiTool", "SelectTool", rqraFixed, 24,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 24 closes the region block. The highest number in the table is this
                     // one, so a new tool can take 25 without touching an existing row.
                     h.SelectTool(arg);
                   }},
                  {"ActionFilterMedian", "ExecuteFilterMedian", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterMedian();
                   }},
                  {"ActionQAWindowing", "ExecuteQAWindowing", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteQAWindowing();
                   }},
                  {"ActionToggleBadPixelCorrection",
                   "ExecuteToggleBadPixelCorrection", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleBadPixelCorrection();
                   }},
                  {"ActionFilterUnsharpMasking", "ExecuteFilterUnsharpMasking",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The first of three unsharp-masking actions carries no digit; the others end
                     // in 2 and 3. ActionFilterUnsharpMasking1 is not a name the table knows.
                     h.ExecuteFilterUnsharpMasking();
                   }},
                  {"ActionFilterSharpening5x5", "ExecuteFilterSharpening5x5",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Four fixed sizes have their own actions: 5x5, 7x7, 9x9 and 11x11. The size
                     // is part of the name and never reaches the routine as a number.
                     h.ExecuteFilterSharpening5x5();
                   }},
                  {"ActionFilterSharpening7x7", "ExecuteFilterSharpening7x7",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterSharpening7x7();
                   }},
                  {"ActionFilterSharpening9x9", "ExecuteFilterSharpening9x9",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterSharpening9x9();
                   }},
                  {"ActionFilterSharpening11x11",
                   "ExecuteFilterSharpening11x11", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The largest of the fixed sizes. ActionFilterSharpening is a prefix of this
                     // name and of the other three, but has its own row and its own meaning.
                     h.ExecuteFilterSharpening11x11();
                   }},
                  {"ActionFilterSharpening", "ExecuteFilterSharpening",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This form has neither a size nor an argument, so which sharpening is meant
                     // has to be remembered elsewhere. ActionFilterAndChangeSharpening is the form
                     // that brings a choice with it.
                     h.ExecuteFilterSharpening();
                   }},
                  {"ActionFilterAndChangeSharpening",
                   "ExecuteFilterAndChangeSharpening", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The first row that uses the action's Tag. The 0 in the Value column is not
                     // used in that case: an action with Tag 2 delivers 2 to the routine. Several
                     // actions or menu entries can thus share one name and differ by Tag.
                     h.ExecuteFilterAndChangeSharpening(arg);
                   }},
                  {"ActionFilterEdgeEnhance", "ExecuteFilterEdgeEnhance",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Edge enhancement comes in the same pair as sharpening: a form without an
                     // argument and one that takes the Tag.
                     h.ExecuteFilterEdgeEnhance();
                   }},
                  {"ActionFilterAndChangeEdgeEnhance",
                   "ExecuteFilterAndChangeEdgeEnhance", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The range of the Tag is not checked here. It comes from the action, so the
                     // routine has to deal with a number that matches none of its choices.
                     h.ExecuteFilterAndChangeEdgeEnhance(arg);
                   }},
                  {"ActionRemoveFilters", "ExecuteRemoveFilters", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This takes no filter as an argument, so a single filter cannot be named for
                     // removal through this action.
                     h.ExecuteRemoveFilters();
                   }},
                  {"ActionFilter3DSumWeak", "ExecuteFilter3DSumWeak", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Weak, normal and strong are three routines and not values of one, in
                     // contrast to the slice thickness, which uses one routine with 0 to 3.
                     h.ExecuteFilter3DSumWeak();
                   }},
                  {"ActionFilter3DSumNormal", "ExecuteFilter3DSumNormal",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilter3DSumNormal();
                   }},
                  {"ActionFilter3DSumStrong", "ExecuteFilter3DSumStrong",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilter3DSumStrong();
                   }},
                  {"ActionFilterUnsharpMasking2",
                   "ExecuteFilterUnsharpMasking2", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterUnsharpMasking2();
                   }},
                  {"ActionFilterUnsharpMasking3",
                   "ExecuteFilterUnsharpMasking3", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFilterUnsharpMasking3();
                   }},
                  {"ActionOpenImage", "ExecuteOpenImage", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteOpenImage();
                   }},
                  {"ActionEditPatient", "ExecuteEditPatient", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditPatient();
                   }},
                  {"ActionImportImage", "ImportImage", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 0 is the import without a restriction: ImportTypeOption gives no
                     // option bit for it. The kinds 1 to 6 come from the other import rows.
                     h.ImportImage(arg);
                   }},
                  {"ActionImportPanImage", "ImportImage", rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 1, panoramic. The name is not passed, so a wrong number here would
                     // import under another kind without any message.
                     h.ImportImage(arg);
                   }},
                  {"ActionImportCephImage", "ImportImage", rqraFixed, 2,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 2. The number must agree with the order ImportTypeOption uses, where 1
                     // is panoramic and 6 the tomography reconstruction.
                     h.ImportImage(arg);
                   }},
                  {"ActionImportIntraImage", "ImportImage", rqraFixed, 3,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 3 is a plain import of an intraoral image and has nothing to do with
                     // the Intra capture names, which lead to Capture.
                     h.ImportImage(arg);
                   }},
                  {"ActionImportPhotoImage", "ImportImage", rqraFixed, 4,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 4. The two remaining kinds, 5 and 6, stand further down, after the
                     // study actions.
                     h.ImportImage(arg);
                   }},
                  {"ActionPatientInfo", "ExecutePatientInfo", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecutePatientInfo();
                   }},
                  {"ActionClosePatient", "ExecuteClosePatient", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteClosePatient();
                   }},
                  {"ActionCreateEmptyFMS", "ExecuteCreateEmptyFMS", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteCreateEmptyFMS();
                   }},
                  {"ActionImportDICOMImage", "ImportDICOMImage", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The 0 means without patient data. The row with 1 stands among the dialog
                     // actions, far from this one, so both places must be changed together when
                     // the meaning of the argument changes.
                     h.ImportDICOMImage(arg);
                   }},
                  {"ActionStoreAllPatientImages",
                   "ExecuteStoreAllPatientImages", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This stores the images of the patient as a whole, while ActionStoreImage
                     // has a routine of its own. StoreSeries reports a series stored earlier as
                     // success and sets alreadyStored, so a count of new images must look at that
                     // flag and not at the result alone.
                     h.ExecuteStoreAllPatientImages();
                   }},
                  {"ActionImportVTSeries", "ExecuteImportVTSeries", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImportVTSeries();
                   }},
                  {"ActionCreateNewStudy", "ExecuteCreateNewStudy", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The study actions come in a group. None passes a study, so each routine has
                     // to find the active or selected one itself and deal with there being none.
                     h.ExecuteCreateNewStudy();
                   }},
                  {"ActionEditSelectedStudy", "ExecuteEditSelectedStudy",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditSelectedStudy();
                   }},
                  {"ActionDeleteSelectedStudy", "ExecuteDeleteSelectedStudy",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The row asks for no confirmation and starts the routine at once, so any
                     // question before the deletion has to be put by the routine.
                     h.ExecuteDeleteSelectedStudy();
                   }},
                  {"ActionActivateSelectedStudy",
                   "ExecuteActivateSelectedStudy", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteActivateSelectedStudy();
                   }},
                  {"ActionMoveSelectedStudy", "ExecuteMoveSelectedStudy",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Moving a study and moving an image are separate actions; the latter is
                     // ActionMoveToPatient.
                     h.ExecuteMoveSelectedStudy();
                   }},
                  {"ActionEditStudyMngrColumns", "ExecuteEditStudyMngrColumns",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditStudyMngrColumns();
                   }},
                  {"ActionRefreshStudyList", "ExecuteRefreshStudyList",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteRefreshStudyList();
                   }},
                  {"ActionImportFMS", "ExecuteImportFMS", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImportFMS();
                   }},
                  {"ActionExportPatientToViewer",
                   "ExecuteExportPatientToViewer", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The export of a whole patient is an action without arguments. The methods
                     // whose names begin with Exporter answer the exporter's questions and are not
                     // reached through the table.
                     h.ExecuteExportPatientToViewer();
                   }},
                  {"ActionImportProjImage", "ImportImage", rqraFixed, 5,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 5, the first of the two kinds added after the four listed earlier.
                     // SelectTool also has a 5, but the numbers of different families are
                     // unrelated.
                     h.ImportImage(arg);
                   }},
                  {"ActionImportRecoImage", "ImportImage", rqraFixed, 6,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Kind 6 is the tomography reconstruction and the highest kind in the table.
                     h.ImportImage(arg);
                   }},
                  {"ActionPasteFromClipboard", "ExecutePasteFromClipboard",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecutePasteFromClipboard();
                   }},
                  {"ActionQuickImport", "ExecuteQuickImport", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // This row starts the quick import; the image it brings comes back through
                     // QuickImporterImageImported, which is no action and has no row.
                     h.ExecuteQuickImport();
                   }},
                  {"ActionAmbrionSendPatient", "ExecuteAmbrionSendPatient",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Sending the patient and fetching the images are two independent actions.
                     // The table does not make one follow the other, so the second may be run
                     // without the first.
                     h.ExecuteAmbrionSendPatient();
                   }},
                  {"ActionAmbrionRetrieveImages",
                   "ExecuteAmbrionRetrieveImages", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The connection component may be null, as the other component pointers may
                     // be, and the routine is entered all the same.
                     h.ExecuteAmbrionRetrieveImages();
                   }},
                  {"ActionImportImageStack", "ExecuteImportImageStack",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImportImageStack();
                   }},
                  {"ActionToggleDrawings", "ExecuteToggleDrawings", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleDrawings();
                   }},
                  {"ActionOLGLineTool", "SelectTool", rqraFixed, 8,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The drawing tools use 8 to 16 and 18. Their rows are not sorted by number:
                     // this 8 is followed by 11 and 12, so a free number has to be looked for in
                     // the whole table.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGTextTool", "SelectTool", rqraFixed, 11,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 11. The tools are known to SelectTool by these numbers alone, so
                     // renumbering them here changes what the action does even though its name
                     // stays.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGAngleTool", "SelectTool", rqraFixed, 12,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 12 is the ordinary angle tool; the free angle is 13 and has its own
                     // row.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGColor", "ExecuteOLGColor", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The colour is the action's Tag. One name serves as many colours as there
                     // are actions carrying it, and adding a colour needs no new row.
                     h.ExecuteOLGColor(arg);
                   }},
                  {"ActionOLGLineWidth", "ExecuteOLGLineWidth", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The width comes from the Tag, in the same way as the colour. A Tag of 0
                     // reaches the routine as 0 and is not taken to mean that nothing was set.
                     h.ExecuteOLGLineWidth(arg);
                   }},
                  {"ActionOLGArrowTool", "SelectTool", rqraFixed, 10,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 10 for the arrow, between the free line with 9 and the text with 11.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGDeleteSelected", "ExecuteOLGDeleteSelected",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Deleting the selected graphics and deleting all of them are two routines.
                     // There is no flag that could turn one into the other by a wrong value.
                     h.ExecuteOLGDeleteSelected();
                   }},
                  {"ActionOLGDeleteAll", "ExecuteOLGDeleteAll", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteOLGDeleteAll();
                   }},
                  {"ActionOLGRectTool", "SelectTool", rqraFixed, 14,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 14. Rectangle and circle, 14 and 15, are neighbours in number and in
                     // the table.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGCircleTool", "SelectTool", rqraFixed, 15,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.SelectTool(arg);
                   }},
                  {"ActionToggleOverlayInfo", "ExecuteToggleOverlayInfo",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleOverlayInfo();
                   }},
                  {"ActionTogglePseudoColor", "ExecuteTogglePseudoColor",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // ActionTogglePseudoColor and ActionTogglePseudo are two actions with two
                     // routines, and the shorter name is the beginning of the longer. The exact
                     // lookup is what keeps them separate.
                     h.ExecuteTogglePseudoColor();
                   }},
                  {"ActionOLGMultiLineMeasureTool", "SelectTool", rqraFixed, 16,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 16 ends the unbroken run of tool numbers that starts at 0. No row
                     // passes 17 or 19.
                     h.SelectTool(arg);
                   }},
                  {"ActionToggleMeasurements", "ExecuteToggleMeasurements",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleMeasurements();
                   }},
                  {"ActionOLGFreeAngleTool", "SelectTool", rqraFixed, 13,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 13, the free form of the angle tool 12.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGCalibrateTool", "SelectTool", rqraFixed, 18,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 18 stands alone between the two unused numbers 17 and 19.
                     h.SelectTool(arg);
                   }},
                  {"ActionOLGFreeLineTool", "SelectTool", rqraFixed, 9,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 9, the free form of the line tool 8.
                     h.SelectTool(arg);
                   }},
                  {"ActionShowAllGraphics", "ExecuteShowAllGraphics", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Show all and hide all are absolute requests: repeating one does not undo
                     // it, unlike the toggles for drawings, measurements, implants, markers and
                     // regions.
                     h.ExecuteShowAllGraphics();
                   }},
                  {"ActionHideAllGraphics", "ExecuteHideAllGraphics", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteHideAllGraphics();
                   }},
                  {"ActionToggleImplants", "ExecuteToggleImplants", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleImplants();
                   }},
                  {"ActionToggleMarkers", "ExecuteToggleMarkers", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleMarkers();
                   }},
                  {"ActionShowImplantDialog", "ExecuteShowImplantDialog",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteShowImplantDialog();
                   }},
                  {"ActionOLGMeasureImplant", "ExecuteOLGMeasureImplant",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteOLGMeasureImplant();
                   }},
                  {"ActionImplantTool", "ExecuteImplantTool", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Implant placement is not one of the numbered tools. It has its own routine,
                     // so SelectTool is not called from this row.
                     h.ExecuteImplantTool();
                   }},
                  {"ActionApplyAndChangeImplantTool",
                   "ExecuteApplyAndChangeImplantTool", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The form with the Tag goes together with ActionImplantTool, as the
                     // sharpening and edge-enhancement pairs do. The Tag brings the choice; the
                     // form without it has to rely on an earlier one.
                     h.ExecuteApplyAndChangeImplantTool(arg);
                   }},
                  {"ActionSetStackView", "ExecuteSetStackView", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The stack view needs no size, so its routine takes nothing, while the
                     // matrix view in the next row gets its layout from the Tag.
                     h.ExecuteSetStackView();
                   }},
                  {"ActionSetMatrixView", "ExecuteSetMatrixView", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The Tag is handed over as it is, without being split into rows and columns
                     // here; what a number means as a layout is for the routine to decide.
                     h.ExecuteSetMatrixView(arg);
                   }},
                  {"ActionSelectAllVTImages", "ExecuteSelectAllVTImages",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteSelectAllVTImages();
                   }},
                  {"ActionAdjustSliceAngle", "ExecuteAdjustSliceAngle",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteAdjustSliceAngle();
                   }},
                  {"ActionLockSliceAngle", "ExecuteLockSliceAngle", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteLockSliceAngle();
                   }},
                  {"ActionResetSliceAngle", "ExecuteResetSliceAngle", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Four names begin with ActionResetSliceAngle: this one, AndChange, ToZero
                     // and ToSuggestion. This shortest one carries no target, and the lookup does
                     // not confuse it with the longer ones.
                     h.ExecuteResetSliceAngle();
                   }},
                  {"ActionToggleIgnoreImage", "ExecuteToggleIgnoreImage",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleIgnoreImage();
                   }},
                  {"ActionStartReconstruction", "ExecuteStartReconstruction",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteStartReconstruction();
                   }},
                  {"ActionToggleBookmarkFilter", "ExecuteToggleBookmarkFilter",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleBookmarkFilter();
                   }},
                  {"ActionToggleImageBookmark", "ExecuteToggleImageBookmark",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleImageBookmark();
                   }},
                  {"ActionAssociateWithPan", "ExecuteAssociateWithPan",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteAssociateWithPan();
                   }},
                  {"ActionShowCubeView", "ExecuteShowCubeView", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteShowCubeView();
                   }},
                  {"ActionRemovePanAssociation", "ExecuteRemovePanAssociation",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteRemovePanAssociation();
                   }},
                  {"ActionEditFiducials", "ExecuteEditFiducials", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditFiducials();
                   }},
                  {"ActionFindFiducials", "ExecuteFindFiducials", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFindFiducials();
                   }},
                  {"ActionResetSliceAngleToZero",
                   "ExecuteResetSliceAngleToZero", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The zero is part of the name and of the routine, not a value in the row;
                     // the 0 in the Value column is the usual filler.
                     h.ExecuteResetSliceAngleToZero();
                   }},
                  {"ActionResetSliceAngleToSuggestion",
                   "ExecuteResetSliceAngleToSuggestion", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteResetSliceAngleToSuggestion();
                   }},
                  {"ActionResetSliceAngleAndChange",
                   "ExecuteResetSliceAngleAndChange", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The only one of the reset actions that receives the Tag. The target is
                     // chosen by that number instead of by a separate name.
                     h.ExecuteResetSliceAngleAndChange(arg);
                   }},
                  {"ActionUpdateFiducialCalibData",
                   "ExecuteUpdateFiducialCalibData", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Updating and resetting the calibration data are opposite requests with
                     // names of the same shape, so the lambda and the Routine text deserve a
                     // second look when either row is edited.
                     h.ExecuteUpdateFiducialCalibData();
                   }},
                  {"ActionResetFiducialCalibData",
                   "ExecuteResetFiducialCalibData", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteResetFiducialCalibData();
                   }},
                  {"ActionSliceSumThicknessMinimum", "SetSliceSumThickness",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // One routine serves four thicknesses with 0 to 3. The numbers are steps and
                     // not a measure: minimum is 0, moderate 1, thick 2 and maximum 3.
                     h.SetSliceSumThickness(arg);
                   }},
                  {"ActionSliceSumThicknessModerate", "SetSliceSumThickness",
                   rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Because the name is not passed, step 1 is all the routine learns. Changing
                     // the order of the steps means changing these rows and the routine together.
                     h.SetSliceSumThickness(arg);
                   }},
                  {"ActionSliceSumThicknessThick", "SetSliceSumThickness",
                   rqraFixed, 2,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.SetSliceSumThickness(arg);
                   }},
                  {"ActionSliceSumThicknessMaximum", "SetSliceSumThickness",
                   rqraFixed, 3,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Step 3 is the highest. A fifth thickness would take 4 here and needs the
                     // routine to accept it.
                     h.SetSliceSumThickness(arg);
                   }},
                  {"ActionFindFiducialsManually",
                   "ExecuteFindFiducialsManually", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Finding fiducials by hand has its own routine, apart from
                     // ActionFindFiducials; neither row calls the other when nothing was found.
                     h.ExecuteFindFiducialsManually();
                   }},
                  {"ActionFitToView", "ExecuteFitToView", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFitToView();
                   }},
                  {"ActionUndo", "ExecuteUndo", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteUndo();
                   }},
                  {"ActionCopyToClipboard_View", "ExecuteCopyToClipboard_View",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // View and image are two routines here. The options number that
                     // CopyActiveFormToClipboard takes is not part of the table.
                     h.ExecuteCopyToClipboard_View();
                   }},
                  {"ActionCopyToClipboard_Image",
                   "ExecuteCopyToClipboard_Image", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteCopyToClipboard_Image();
                   }},
                  {"ActionExportWindow", "ExecuteExportWindow", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Four exports of the current image differ by routine alone: window, entire
                     // image, raw data and DICOM. The target file is never part of the row.
                     h.ExecuteExportWindow();
                   }},
                  {"ActionExportEntireImage", "ExecuteExportEntireImage",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteExportEntireImage();
                   }},
                  {"ActionExportRawData", "ExecuteExportRawData", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteExportRawData();
                   }},
                  {"ActionMoveToPatient", "ExecuteMoveToPatient", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The target patient is not an argument, so it has to be chosen in the
                     // routine. OnSeriesMoved carries the series and the target study for those
                     // that need to follow the move.
                     h.ExecuteMoveToPatient();
                   }},
                  {"ActionDeleteImage", "ExecuteDeleteImage", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The handler offers OnSeriesDeleted for views that show the series. The row
                     // itself informs nobody.
                     h.ExecuteDeleteImage();
                   }},
                  {"ActionViewFullscreen", "ExecuteViewFullscreen", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteViewFullscreen();
                   }},
                  {"ActionDICOMExport", "ExecuteDICOMExport", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteDICOMExport();
                   }},
                  {"ActionCreateImageCopy", "ExecuteCreateImageCopy", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteCreateImageCopy();
                   }},
                  {"ActionDICOMExportAnonymous", "ExecuteDICOMExportAnonymous",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The anonymous export is a routine of its own and not a flag on the DICOM
                     // export, so a wrong number in the table cannot turn one into the other.
                     h.ExecuteDICOMExportAnonymous();
                   }},
                  {"ActionCropImage", "SelectTool", rqraFixed, 7,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Cropping is a tool, in spite of the name: the action selects tool 7 and
                     // cuts nothing by itself. This is why an action without Tool in its name
                     // leads to SelectTool.
                     h.SelectTool(arg);
                   }},
                  {"ActionQuickExport", "ExecuteQuickExport", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteQuickExport();
                   }},
                  {"ActionToggleImageGroupViewMode",
                   "ExecuteToggleImageGroupViewMode", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteToggleImageGroupViewMode();
                   }},
                  {"ActionExportAndLaunchZovuzRQ", "ExportAndLaunchZovuz",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Two names, ending in RQ and QN, make the same call. The routine gets
                     // neither the name nor a differing number, so it does the same work for both.
                     h.ExportAndLaunchZovuz(arg);
                   }},
                  {"ActionExportAndLaunchZovuzQN", "ExportAndLaunchZovuz",
                   rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The parameter is called unused in the declaration, and both rows pass 0.
                     // Telling the two names apart would need a different value here and a routine
                     // that reads it.
                     h.ExportAndLaunchZovuz(arg);
                   }},
                  {"ActionFlipVertical", "ExecuteFlipVertical", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Flips and rotations are four routines without arguments. The angle or
                     // direction is fixed by the routine, and repeated actions add up one step at
                     // a time.
                     h.ExecuteFlipVertical();
                   }},
                  {"ActionFlipHorizontal", "ExecuteFlipHorizontal", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteFlipHorizontal();
                   }},
                  {"ActionRotateLeft", "ExecuteRotateLeft", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteRotateLeft();
                   }},
                  {"ActionRotateRight", "ExecuteRotateRight", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteRotateRight();
                   }},
                  {"ActionImageStored", "ExecuteImageStored", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Stored and not stored are two separate marks, not a toggle, so either can
                     // be repeated without changing the result of the first call.
                     h.ExecuteImageStored();
                   }},
                  {"ActionImageNotStored", "ExecuteImageNotStored", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImageNotStored();
                   }},
                  {"ActionSelectTWAINSource", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // TWAIN names are part of the Capture family too. This one selects the source
                     // and captures nothing, which again shows that the full name must be tested
                     // there.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCaptureTWAINPhoto", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The TWAIN names by image type begin with ActionCapture and not with
                     // ActionStartCapture_. A test for the common prefix of the device names would
                     // miss them.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCaptureTWAINPan", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The image type is in the name and not in a number. ImportImage uses 1 for
                     // panoramic, but here the value is 0 as for the other TWAIN rows.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCaptureTWAINCeph", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionCaptureTWAINIntra", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_TWAIN", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The one TWAIN name with the StartCapture_ prefix. It names no image type,
                     // whereas the photo, pan, ceph and intra names do.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionZoomTool", "SelectTool", rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The view tools hold the lowest numbers: point 0, zoom 1, zoom in 2, zoom
                     // out 3 and pan 4. Zoom is a tool separate from both zoom in and zoom out.
                     h.SelectTool(arg);
                   }},
                  {"ActionPanTool", "SelectTool", rqraFixed, 4,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 4 is the tool for moving the view. Pan in this name is unrelated to
                     // the Pan of ActionImportPanImage, which stands for the panoramic kind.
                     h.SelectTool(arg);
                   }},
                  {"ActionPointTool", "SelectTool", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Tool 0 is a real tool. SelectTool must therefore not treat 0 as a sign that
                     // no argument was given.
                     h.SelectTool(arg);
                   }},
                  {"ActionZoomInTool", "SelectTool", rqraFixed, 2,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.SelectTool(arg);
                   }},
                  {"ActionZoomOutTool", "SelectTool", rqraFixed, 3,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.SelectTool(arg);
                   }},
                  {"ActionStartCapture_IntraLeft", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Left, right, upper and lower are given by the name, since the value is 0 in
                     // all five Intra rows. The plain Intra name, without a side, comes last of
                     // them.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_IntraRight", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_IntraUpper", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_IntraLower", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionStartCapture_Intra", "Capture", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // ActionStartCapture_Intra is the beginning of the four names with a side. It
                     // is found as its own row even though it stands after them.
                     h.Capture(action.GetName(), arg);
                   }},
                  {"ActionExportFMSWindow", "ExecuteExportFMSWindow", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // FMSWindow and FMSImages are two exports: one name asks for the window, the
                     // other for the images in it.
                     h.ExecuteExportFMSWindow();
                   }},
                  {"ActionImportToCurrentForm", "ExecuteImportToCurrentForm",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteImportToCurrentForm();
                   }},
                  {"ActionExtractImageFromCurrentForm",
                   "ExecuteExtractImageFromCurrentForm", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The extraction that also closes has a separate name with AndClose in the
                     // middle, so neither name is a prefix of the other.
                     h.ExecuteExtractImageFromCurrentForm();
                   }},
                  {"ActionExtractAndCloseImageFromCurrentForm",
                   "ExecuteExtractAndCloseImageFromCurrentForm", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteExtractAndCloseImageFromCurrentForm();
                   }},
                  {"ActionExportFMSImages", "ExecuteExportFMSImages", rqraNone,
                   0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteExportFMSImages();
                   }},
                  {"ActionCascadeWindows", "Cascade", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The four window actions call methods that take the name and a 0, although
                     // each method has just this one row.
                     h.Cascade(action.GetName(), arg);
                   }},
                  {"ActionTileWindows", "Tile", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.Tile(action.GetName(), arg);
                   }},
                  {"ActionCloseWindows", "CloseAllForms", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The action says CloseWindows and the method CloseAllForms. Here, as for
                     // minimizing, the Routine text follows the method and not the action.
                     h.CloseAllForms(action.GetName(), arg);
                   }},
                  {"ActionMinimizeWindows", "MinimizeAll", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.MinimizeAll(action.GetName(), arg);
                   }},
                  {"ActionColorPickTool", "SelectTool", rqraFixed, 5,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Value 5 continues the view tools; 6 and 7 follow with ActionCBTool and
                     // cropping, and the drawing tools begin at 8.
                     h.SelectTool(arg);
                   }},
                  {"ActionCBTool", "SelectTool", rqraFixed, 6,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.SelectTool(arg);
                   }},
                  {"ActionTogglePseudo", "ExecuteTogglePseudo", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Takes no argument, while ActionSetPseudoColor brings its choice in the Tag:
                     // one switches, the other chooses.
                     h.ExecuteTogglePseudo();
                   }},
                  {"ActionSetPseudoColor", "ExecuteSetPseudoColor", rqraTag, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The last of the eight rows that pass the Tag. Their Value is 0 throughout
                     // and must not be read as a default for actions without a Tag.
                     h.ExecuteSetPseudoColor(arg);
                   }},
                  {"ActionEditImageInfo", "ExecuteEditImageInfo", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditImageInfo();
                   }},
                  {"ActionEditImageNotes", "ExecuteEditImageNotes", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteEditImageNotes();
                   }},
                  {"ActionDICOMImageInfo", "ExecuteDICOMImageInfo", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteDICOMImageInfo();
                   }},
                  {"ActionStudyInfo", "ExecuteStudyInfo", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteStudyInfo();
                   }},
                  {"ActionPrint", "Print", rqraFixed, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // The dicom argument is 0 for ordinary printing. The number, not the name,
                     // decides between this and DICOM printing.
                     h.Print(arg);
                   }},
                  {"ActionDICOMPrint", "Print", rqraFixed, 1,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // With 1 the same routine prints through DICOM. Both rows carry the Routine
                     // text Print, so a record needs the argument to tell them apart.
                     h.Print(arg);
                   }},
                  {"ActionStoreImage", "ExecuteStoreImage", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Storing and saving are different actions with separate routines:
                     // ActionStoreImage here, ActionSaveImage below.
                     h.ExecuteStoreImage();
                   }},
                  {"ActionStoreDestination", "ExecuteStoreDestination",
                   rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteStoreDestination();
                   }},
                  {"ActionSaveImage", "ExecuteSaveImage", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     h.ExecuteSaveImage();
                   }},
                  {"ActionSaveAllImages", "ExecuteSaveAllImages", rqraNone, 0,
                   [](TRQActionHandler &h, const TRQAction &action, int arg) {
                     (void)action;
                     (void)arg;
                     // Last row of the table. A new row can be added after it or anywhere else,
                     // provided its name is not in the table yet: of two rows with the same name,
                     // a lookup that returns a single row can serve just one.
                     h.ExecuteSaveAllImages();
                   }},
              };
    // A reference is returned, so no caller pays for a copy. The vector is const and never grows,
    // which keeps pointers to its rows, such as the one FindRoute returns, valid until the static
    // is destroyed at program end.
    return routes;
}
