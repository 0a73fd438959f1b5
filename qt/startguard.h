#pragma once
// The start of a Qt program whose window system cannot be started.

// Lives across the creation of the application object. Qt cannot start
// without a usable platform (no X server on the display, an unknown or
// unusable -platform, no framebuffer or DRM device, no Wayland compositor):
// it prints several lines of advice meant for packagers and aborts, dumping
// core, or, for a platform without a screen, aborts at the first window.
// While a guard lives, Qt's messages are held back (debug output, which is
// only there when asked for, goes on at once). When Qt gives up while the
// application object is being made, the program writes one line to standard
// error and exits with status 1 at once; for a platform that started
// without a screen, Started() writes the line and the caller ends with
// status 1. The line names the display or
// the platform tried, and where that came from, and carries Qt's own
// reason (its lines joined by "; ", escaped and shortened like a quoted
// field of kestrano-batch):
//   kestrano: cannot open the display (DISPLAY is not set): set DISPLAY
//   kestrano: cannot open the display ':97': set DISPLAY to a running X server
//   kestrano: cannot open the display ':99' (from -display): name a running X server
//   kestrano: cannot start the Qt platform 'bogus' (from -platform): Could not
//       find the Qt platform plugin "bogus" in ""; Available platform plugins
//       are: minimal, ..., xcb
// (one line each). One guard at a time, on the main thread.
class StartGuard {
public:
    // `program` names the program in the line; argv is read here for Qt's
    // -platform and -display options, before Qt takes them out of it.
    StartGuard(const char *program, int argc, const char *const *argv);
    ~StartGuard();

    StartGuard(const StartGuard &) = delete;
    StartGuard &operator=(const StartGuard &) = delete;

    // Called once the application object exists. False when the platform
    // has no screen to show a window on: the line has been written and the
    // caller should end with status 1. Otherwise true, and the held messages
    // are passed on as Qt would have shown them.
    bool Started();
};
