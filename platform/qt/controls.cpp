#include "controls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include "forms.h"

namespace {

TForm *ParentForm(QWidget *w) {
    for (QWidget *p = w; p != nullptr; p = p->parentWidget()) {
        if (auto *form = qobject_cast<TForm *>(p)) return form;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TBevel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), /*sunken=*/true, /*lineWidth=*/1, nullptr);
}

// ---------------------------------------------------------------- TImage

TImage::TImage(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void TImage::setPicture(const QPixmap &picture) {
    picture_ = picture;
    update();
}

void TImage::paintEvent(QPaintEvent *) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    // At its own size in device-independent pixels: drawPixmap with a point
    // never scales beyond the pixmap's device pixel ratio.
    painter.drawPixmap(QPoint(0, 0), picture_);
}

// ---------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(QWidget *parent) : QPushButton(parent) {
    // Enter clicks a focused button in every window, not only in dialogs.
    setAutoDefault(true);
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::Clicked);
}

void TBitBtn::setKind(TBitBtnKind kind) {
    kind_ = kind;
    switch (kind) {
    case bkOK:
        setText(QStringLiteral("OK"));
        setIcon(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this));
        modalResult_ = mrOk;
        setDefault(true);
        break;
    case bkClose:
        setText(QStringLiteral("&Close"));
        setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton, nullptr, this));
        modalResult_ = mrNone;
        break;
    case bkCustom:
        break;
    }
}

void TBitBtn::setGlyph(const QPixmap &glyph) {
    glyph_ = glyph;
    setIcon(QIcon(glyph));
    if (!glyph.isNull()) setIconSize(glyph.deviceIndependentSize().toSize());
}

void TBitBtn::Click() {
    ++dispatchDepth_;
    click();
    --dispatchDepth_;
    RethrowPending();
}

namespace {

// The event a button sends itself to throw a parked handler failure.
QEvent::Type HandlerFailureEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

bool TBitBtn::event(QEvent *e) {
    if (e->type() == HandlerFailureEvent()) {
        std::exception_ptr failure = std::move(pending_);
        pending_ = nullptr;
        if (failure) std::rethrow_exception(failure);
        return true;
    }
    ++dispatchDepth_;
    const bool result = QPushButton::event(e);
    --dispatchDepth_;
    if (dispatchDepth_ == 0 && pending_) {
        // Thrown in an event of its own, so that between the throw and the
        // application's notify() there is only plain event delivery, not the
        // mouse or key handling of Qt that cannot be unwound.
        QEvent failure(HandlerFailureEvent());
        QCoreApplication::sendEvent(this, &failure);
    }
    return result;
}

void TBitBtn::RethrowPending() {
    if (dispatchDepth_ == 0 && pending_) {
        std::exception_ptr failure = std::move(pending_);
        pending_ = nullptr;
        std::rethrow_exception(failure);
    }
}

void TBitBtn::Clicked() {
    // The stock close kind's click closes the form instead of running a
    // handler.
    if (kind_ == bkClose) {
        window()->close();
        return;
    }
    if (modalResult_ != mrNone) {
        if (TForm *form = ParentForm(this)) form->SetModalResult(modalResult_);
    }
    if (!onClick_) return;
    if (dispatchDepth_ == 0) {
        onClick_();
        return;
    }
    try {
        onClick_();
    } catch (...) {
        pending_ = std::current_exception();
    }
}

void TBitBtn::keyPressEvent(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods == Qt::NoModifier && e->text().size() == 1 && e->text().at(0).isLetterOrNumber()) {
        if (TForm *form = ParentForm(this); form != nullptr && form->DialogChar(e->text().at(0))) {
            e->accept();
            return;
        }
    }
    QPushButton::keyPressEvent(e);
}
