#pragma once
// The message port of the documents over Qt's message box: the questions of
// the document windows shown modally to the user.

// Installs the port (translated captions "Confirm", "Information",
// "Warning", "Error"; OK is the default button when offered, else Yes).
void InstallQtDocumentMessages();
