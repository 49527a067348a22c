#include "toast_host.h"

#include "widgets/kit/bidi_isolate.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int bottomMargin = 32;
constexpr int sideMargin = 24;

} // namespace

ToastHost::ToastHost(QWidget *window)
    : QLabel(window) {
    setObjectName(u"toast"_s);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_StyledBackground);
    setContentsMargins(20, 12, 20, 12);
    QFont messageFont = font();
    messageFont.setPixelSize(16);
    setFont(messageFont);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, &ToastHost::dismiss);
    window->installEventFilter(this);
    hide();
}

ToastHost *ToastHost::of(QWidget *window) {
    if (auto *toast = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return toast;
    return new ToastHost(window);
}

void ToastHost::showMessage(const QString &text, Variant variant, std::chrono::milliseconds duration) {
    _variant = variant;
    _duration = duration;
    // A message reads in the direction of its own language (a Hebrew error in the English UI too),
    // whatever the window's.
    setLayoutDirection(BidiIsolate::directionOf(text));
    setText(text);
    setProperty("variant", variant == Variant::success   ? u"success"_s
                           : variant == Variant::failure ? u"failure"_s
                                                         : u"plain"_s);
    // The variant colours ride on the application style sheet's #toast rule.
    if (variant == Variant::plain)
        setStyleSheet(QString());
    else
        setStyleSheet(u"#toast { background: %1; color: white; }"_s.arg(
            variant == Variant::success ? u"#2E7D32"_s : u"#C62828"_s));
    _place();
    show();
    raise();
    _hideTimer.start(duration);
}

void ToastHost::dismiss() {
    _hideTimer.stop();
    hide();
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        _place();
    return QLabel::eventFilter(watched, event);
}

void ToastHost::_place() {
    const QWidget *window = parentWidget();
    const int maximumWidth = qMax(120, qMin(640, window->width() - 2 * sideMargin));
    const int width = qMin(maximumWidth, sizeHint().width());
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - bottomMargin - height, width, height);
}
