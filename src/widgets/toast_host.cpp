/*
 * Shows one message at a time near the bottom of a window, as a child of that window, with an
 * optional button. showMessage() sets the text, direction and button first, then places and shows
 * the label and starts the timer. The timer ends in dismiss(), and so does a click, which then
 * runs the action. A filter on the window's events repeats the placing when its size changes.
 */
#include "toast_host.h"

#include "widgets/kit/bidi_isolate.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int bottomMargin = 32;
constexpr int sideMargin = 24;
constexpr int textMargin = 20;
constexpr int actionGap = 12;
constexpr int touchHeight = 48;

} // namespace

// The window must not be null: it becomes the parent, which deletes this host with itself, and its
// events are filtered here.
ToastHost::ToastHost(QWidget *window)
    : QLabel(window)
    , _actionButton(new QPushButton(this)) {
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
    _actionButton->setObjectName(u"toast_action"_s);
    _actionButton->setFlat(true);
    _actionButton->setMinimumHeight(touchHeight);
    _actionButton->setFont(messageFont);
    _actionButton->hide();
    connect(_actionButton, &QPushButton::clicked, this, &ToastHost::_runAction);
    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, &ToastHost::dismiss);
    window->installEventFilter(this);
    hide();
}

// Looks at direct children only, so a host that belongs to a widget deeper inside is not taken for
// this window's own.
ToastHost *ToastHost::of(QWidget *window) {
    if (auto *toast = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return toast;
    return new ToastHost(window);
}

// Overwrites the earlier message whole: an action without a text hides the button, and starting
// the running timer again gives the new message its full duration.
void ToastHost::showMessage(const QString &text, Variant variant, std::chrono::milliseconds duration,
                            Action action) {
    _variant = variant;
    _duration = duration;
    _action = std::move(action);
    // A message reads in the direction of its own language (a Hebrew error in the English UI too),
    // whatever the window's.
    setLayoutDirection(BidiIsolate::directionOf(text));
    setText(text);
    _actionButton->setText(_action.text);
    _actionButton->setAccessibleName(_action.text);
    _actionButton->setVisible(!_action.text.isEmpty());
    setProperty("variant", variant == Variant::success   ? u"success"_s
                           : variant == Variant::failure ? u"failure"_s
                                                         : u"plain"_s);
    // The variant colours ride on the application style sheet's #toast rule.
    if (variant == Variant::plain)
        setStyleSheet(QString());
    else
        setStyleSheet(u"#toast { background: %1; color: white; }"_s.arg(
            variant == Variant::success ? u"#2E7D32"_s : u"#C62828"_s));
    // The action reads in the message's own text colour.
    ensurePolished();
    // The palette is read before show() would have polished the label, hence the explicit polish
    // above.
    _actionButton->setStyleSheet(
        u"QPushButton { color: %1; background: transparent; font-weight: bold; border: none; padding: 0 12px; }"_s
            .arg(palette().color(QPalette::WindowText).name()));
    _place();
    show();
    raise();
    _hideTimer.start(duration);
}

void ToastHost::dismiss() {
    _hideTimer.stop();
    hide();
}

// The message goes first: an action may show a message of its own.
void ToastHost::_runAction() {
    // Moved into a local first, because the callback may call showMessage(), which replaces
    // _action while the function is still running.
    const std::function<void()> run = std::move(_action.run);
    _action = {};
    dismiss();
    if (run)
        run();
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event) {
    // A resize while hidden needs no work, since showMessage() places the label before showing it.
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        _place();
    return QLabel::eventFilter(watched, event);
}

// The action takes the end of the message, on the left when it reads right to left.
void ToastHost::_place() {
    const QWidget *window = parentWidget();
    // Asks isHidden() and not isVisible(): on the first placing the host itself is still hidden,
    // and a wanted button would then count as not visible.
    const bool withAction = !_actionButton->isHidden();
    const int actionWidth = withAction ? _actionButton->sizeHint().width() + actionGap : 0;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Set before the size is asked for, because the label's size hint and height for width include
    // these margins.
    setContentsMargins(textMargin + (rightToLeft ? actionWidth : 0), 12,
                       textMargin + (rightToLeft ? 0 : actionWidth), 12);
    // A 1024 px window allows min(640, 976) = 640, a 400 px one 352, and a 150 px one 120 instead
    // of 102.
    const int maximumWidth = qMax(120, qMin(640, window->width() - 2 * sideMargin));
    const int width = qMin(maximumWidth, sizeHint().width());
    int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // 48 + 8 = 56 leaves at least 4 px above and below the button.
    if (withAction)
        height = qMax(height, touchHeight + 8);
    setGeometry((window->width() - width) / 2, window->height() - bottomMargin - height, width, height);
    if (withAction) {
        const int buttonWidth = actionWidth - actionGap;
        // With a 100 px button in a 400 px label read left to right, x is 400 - 10 - 100 = 290,
        // while the text area ends at 400 - 132 = 268.
        const int x = rightToLeft ? textMargin / 2 : width - textMargin / 2 - buttonWidth;
        _actionButton->setGeometry(x, (height - touchHeight) / 2, buttonWidth, touchHeight);
    }
}
