#pragma once
// What screen readers are told about the program's own window classes. Qt
// describes its stock widgets itself; a class of ours would be described
// as an unnamed "client" (AT-SPI's "filler"), which says nothing:
//   TForm       a window (AT-SPI's "frame"), or a dialog when the form
//               says so (SetDialog)
//   TImage      a picture, named by its accessibleName
//   TErrorBox   a dialog named by its caption and described by its message
// Everything else, named or described in the layout files, goes to Qt.

// Registers the descriptions above with Qt. Called by the application
// object and by every form; registering again does nothing.
void InstallAccessibleInterfaces();
