#pragma once
// The controls the two windows are made of, on Qt Widgets: a sunken bevel
// frame, a picture box and a button with stock kinds. Labels and edit fields
// are plain QLabel and QLineEdit, set up by the layout files.

#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <functional>

class TForm;

// Reads a picture (a file or a compiled-in resource) in the format its name
// ends with, the way the layout files' pictures are loaded. Qt, when it may
// guess the format, first loads every installed image-format plug-in to ask
// each one; naming the format lets the built-in PNG reader do the job alone.
// A picture whose name does not match its contents is still read, by letting
// Qt guess. The result is kept in the pixmap cache, so a picture used in
// several places is read once. Null where there is no picture.
QPixmap LoadPicture(const QString &fileName);
// The same, for the layout files (their "pixmapfunction").
QPixmap LoadPicture(const char *fileName);

// A lowered rectangle drawn round a group of controls: shadow on the top and
// left edges, highlight on the bottom and right (palette Dark and Light). It
// takes no input and lets mouse clicks through.
class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A picture drawn at its own size from the box's top-left corner, never
// stretched or centred; where the picture is transparent the form's
// background shows through.
class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)
public:
    explicit TImage(QWidget *parent = nullptr);

    QPixmap picture() const { return picture_; }
    void setPicture(const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
};

// Modal results a button hands to its form when clicked.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A push button with an optional glyph left of its caption and the stock
// kinds that bring caption, glyph and action with them:
//   bkClose: "&Close", the style's close icon; a click closes its form.
//   bkOK:    "OK", the style's OK icon, the form's default button; a click
//            ends the form's modal showing with mrOk.
// The style's icon is looked up the first time it is drawn or asked about,
// not when the kind is set (see StockIcon in controls.cpp).
// Enter and Space click a focused button in any window, and so does the
// button's mnemonic letter typed without Alt while a button has the focus.
//
// Click handlers are attached with OnClick(). A handler may throw: Qt's
// mouse and key handling is built without exception support and must not be
// unwound, so the failure is parked until the event that clicked the button
// has been handled, then thrown from an event the button sends itself. It
// reaches the application's notify() (which shows it) with the button and
// Qt in a sane state; nothing is caught for good here.
class TBitBtn : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TBitBtnKind kind READ kind WRITE setKind)
    Q_PROPERTY(QPixmap glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(int modalResult READ modalResult WRITE setModalResult)
public:
    enum TBitBtnKind { bkCustom, bkOK, bkClose };
    Q_ENUM(TBitBtnKind)

    explicit TBitBtn(QWidget *parent = nullptr);

    TBitBtnKind kind() const { return kind_; }
    void setKind(TBitBtnKind kind);
    QPixmap glyph() const { return glyph_; }
    void setGlyph(const QPixmap &glyph);
    int modalResult() const { return modalResult_; }
    void setModalResult(int result) { modalResult_ = result; }

    // Attaches the click handler (one per button), e.g.
    // BitBtn1->OnClick(this, &TForm1::BitBtn1Click).
    template <class Receiver>
    void OnClick(Receiver *receiver, void (Receiver::*handler)()) {
        onClick_ = [receiver, handler] { (receiver->*handler)(); };
    }

    // Clicks the button from code; a handler's exception reaches the caller.
    void Click();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Clicked();
    void RethrowPending();

    TBitBtnKind kind_ = bkCustom;
    QPixmap glyph_;
    int modalResult_ = mrNone;
    std::function<void()> onClick_;
    // Set while Qt code runs below this button's event() or Click(): a
    // handler's exception is parked here instead of unwinding through Qt.
    int dispatchDepth_ = 0;
    std::exception_ptr pending_;
};
