#pragma once

#include <QLabel>
#include <QTimer>

#include <chrono>
#include <functional>

class QPushButton;

// The transient messages of the main window: one floating message at the bottom centre in the theme's
// toast colours and radius. A new message replaces the one shown. Plain messages use the theme's toast
// colours; success and failure messages are green and red.
class ToastHost : public QLabel {
    Q_OBJECT

public:
    enum class Variant { plain, success, failure };
    Q_ENUM(Variant)
    // Four seconds is the display's default; two and three are used for short confirmations.
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // What the action button says and does; none without a text.
    struct Action {
        QString text;
        std::function<void()> run;
    };

    explicit ToastHost(QWidget *window);

    // The window's toast host, made when it has none.
    static ToastHost *of(QWidget *window);

    void showMessage(const QString &text, Variant variant = Variant::plain,
                     std::chrono::milliseconds duration = defaultDuration, Action action = {});
    void dismiss();

    bool isShowing() const { return isVisible(); }
    Variant variant() const { return _variant; }
    std::chrono::milliseconds duration() const { return _duration; }
    QPushButton *actionButton() const { return _actionButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    void _runAction();

    QTimer _hideTimer;
    Variant _variant = Variant::plain;
    std::chrono::milliseconds _duration = defaultDuration;
    Action _action;
    QPushButton *const _actionButton;
};
