#include "controls.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyle>

#include <utility>

#include "forms.h"

namespace {

TForm *ParentForm(QWidget *w) {
    for (QWidget *p = w; p != nullptr; p = p->parentWidget()) {
        if (auto *form = qobject_cast<TForm *>(p)) return form;
    }
    return nullptr;
}

// A button's stock icon: the style's standard icon, looked up the first time
// the icon is drawn or asked about. The lookup goes through the desktop's
// icon theme, and the first one in a process reads and parses the theme's
// whole description (tens of kilobytes), which would otherwise hold up the
// first appearance of the window. Nothing draws a button before its window
// is shown, so the user sees the same icon either way.
class StockIconEngine final : public QIconEngine {
public:
    StockIconEngine(QStyle::StandardPixmap which, QWidget *widget)
        : which_(which), widget_(widget) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    // Sizes here are in device pixels: QIcon scales the request itself.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("TBitBtnStockIcon"); }
    QIconEngine *clone() const override { return new StockIconEngine(*this); }

private:
    const QIcon &Icon() {
        if (!resolved_) {
            resolved_ = true;
            const QStyle *style = widget_ ? widget_->style() : QApplication::style();
            icon_ = style->standardIcon(which_, nullptr, widget_);
        }
        return icon_;
    }

    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;
    bool resolved_ = false;
    QIcon icon_;
};

QIcon StockIcon(QStyle::StandardPixmap which, QWidget *widget) {
    return QIcon(new StockIconEngine(which, widget));
}

}  // namespace

QPixmap LoadPicture(const QString &fileName) {
    const QString key = QStringLiteral("kestrano-picture:") + fileName;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) return picture;
    QImageReader reader(fileName, QFileInfo(fileName).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) image = QImageReader(fileName).read();
    if (image.isNull()) return {};
    picture = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, picture);
    return picture;
}

QPixmap LoadPicture(const char *fileName) { return LoadPicture(QString::fromUtf8(fileName)); }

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

TImage::TImage(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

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
        setIcon(StockIcon(QStyle::SP_DialogOkButton, this));
        modalResult_ = mrOk;
        setDefault(true);
        break;
    case bkClose:
        setText(QStringLiteral("&Close"));
        setIcon(StockIcon(QStyle::SP_DialogCloseButton, this));
        modalResult_ = mrNone;
        break;
    case bkCustom: break;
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
