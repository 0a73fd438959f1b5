#pragma once
// The application object: one per process, created by main() before
// WinMain runs. It holds the title and icon, owns the forms, runs the event
// loop and is the one place where failures are shown to the user.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cfenv>
#include <vector>

class Exception;

// The application title for an executable file name: the name without its
// folder, cut at its first ".", the first character in title case and every
// character after it in lower case ("kestrano" -> "Kestrano",
// "Datum.Shift.exe" -> "Datum", "MYTOOL" -> "Mytool").
QString ApplicationTitleFromFileName(const QString &fileName);

// The path of the running executable file: the file the kernel started
// (/proc/self/exe), so a copy gives its own name and a symbolic link gives
// the name of the file it points to. Falls back to argv0 when the kernel
// does not tell.
QString ExecutableFilePath(const char *argv0);

// The text the error box shows for a failure: its message with the period
// rule of ErrorBoxText, every character in it that a reader could not see,
// or that would reorder the text around it, written as its code
// (WindowQuote: "<U+202E>"), printable text exactly as typed. The box lays
// the text out left to right whatever the user typed: when its first
// letter with a direction of its own is a right-to-left one (Hebrew,
// Arabic, ...), which would turn the whole line right to left and the
// message's own words around it, the text starts with a left-to-right mark
// (U+200E), which shows nothing. Messages without such letters are shown
// exactly as they are.
QString ErrorBoxLabelText(const Exception &e);

// The icon at resourcePath, or the desktop's default application icon when
// that cannot be read (which may be a null icon: the window manager then
// draws its own default).
QIcon LoadApplicationIcon(const QString &resourcePath);

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    QString Title() const { return title_; }
    QWidget *MainForm() const { return mainForm_; }

    // Title, icon and floating-point mode are taken when the object is
    // constructed. This reads the desktop's icon theme, which the buttons'
    // stock icons come from, while the program holds little memory (see
    // application.cpp).
    void Initialize();

    // Creates a form of class T, sets ref to it and takes ownership. The
    // first form created becomes the main form. When T's constructor throws,
    // ref is left as it was and nothing is owned.
    template <class T>
    void CreateForm(T *&ref) {
        T *form = new T();
        ref = form;
        AddForm(form);
    }

    // Shows the main form and runs the event loop until the main form is
    // closed. Does nothing when no form has been created.
    void Run();

    // The exception display: drops EAbort; otherwise shows the message in an
    // application-modal error box captioned with the title and returns when
    // the user has closed it, the previously active window active again.
    void ShowException(const Exception &e);

    // Every event passes here: a failure of the program's family that leaves
    // an event handler ends that handler, is shown, and the loop goes on.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void AddForm(QWidget *form);
    void ResetFloatingPoint();

    QString title_;
    QPointer<QWidget> mainForm_;
    std::vector<QPointer<QWidget>> forms_;  // in creation order
    std::fenv_t startupFloatingPoint_{};
};

// The error box ShowException shows: a message box that screen readers are
// told is a dialog (see accessibility.h), looking and acting the same.
class TErrorBox : public QMessageBox {
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;
};

// The application object, set while it exists.
extern TApplication *Application;
