#pragma once
// The options the desktop program answers on its own, before Qt is started:
// they need no window and no display.

#include <optional>

// Looks for "--version" or "--help" among argv[1..argc-1] (up to a "--"); the
// first one found is answered on standard output: "kestrano 1.0.0" or a short
// usage text pointing to the manual page. Returns the exit status to end
// with (0, or 1 when standard output cannot be written), or nothing when
// neither option was given and the window is to be opened. Every other
// argument is left for Qt.
std::optional<int> AnswerInformationOption(int argc, const char *const *argv);
