#pragma once
// The window class every form derives from. A form is a top-level window
// whose client area holds the controls of its layout file at fixed
// positions; the layout is loaded into ClientArea() and then finished with
// Loaded():
//
//     TMyForm::TMyForm(QWidget *parent) : TForm(parent) {
//         ui.setupUi(ClientArea());
//         Loaded();
//     }
//
// Loaded() takes the caption, the object name and the font of the layout's
// top widget for the window, picks the installed font family (put in as soon
// as the layout sets its font, so that the controls are created in it),
// widens labels whose text does not fit, scales the layout when the font's
// text height is not the designed 13 pixels, and sizes the window to the
// client area.

#include <QFont>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QEventLoop;
class QScrollArea;

class TForm : public QWidget {
    Q_OBJECT
public:
    // The layouts are designed at 96 pixels per inch, where the text height
    // of the form's font is this many pixels.
    static constexpr int DesignTextHeight = 13;

    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // The widget the layout file is set up on; its size is the client area.
    QWidget *ClientArea() const { return client_; }

    // Shows the form application-modal (transient for the window that was
    // active) and returns when it is hidden again, with its modal result.
    // The previously active window is activated again afterwards.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // A result other than mrNone ends a modal showing (the form is hidden).
    void SetModalResult(int result);

    // Whether screen readers are told the form is a dialog box (the About
    // box) rather than a window (a frame, like a program's main window). Changes nothing
    // on screen. False until set.
    bool IsDialog() const { return dialog_; }
    void SetDialog(bool dialog) { dialog_ = dialog; }

    // Scales positions, sizes and explicitly set fonts of the layout by
    // m / d (rounded to the nearest pixel), and the client area with them.
    void ScaleBy(int m, int d);

    // A character typed without Alt while a control that takes no text has
    // the focus: clicks the enabled, visible button whose caption has that
    // mnemonic letter. Returns whether a button took it.
    bool DialogChar(QChar c);

    // The families tried for the form's font, in order, when the family the
    // layout names is not installed. Each must give a text height of 13
    // pixels at 8 points and 96 pixels per inch.
    static const QStringList &SubstituteFamilies();
    // The layout's font with its family replaced by the first installed of
    // the layout's family and SubstituteFamilies() (unchanged if none is).
    static QFont ResolveFormFont(const QFont &designed);

protected:
    void Loaded();

    void setVisible(bool visible) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CenterOnPrimaryScreen();
    void EndModal();

    QScrollArea *scroll_ = nullptr;
    QWidget *client_ = nullptr;
    bool shownBefore_ = false;
    bool dialog_ = false;
    int modalResult_ = 0;
    QEventLoop *modalLoop_ = nullptr;
};
