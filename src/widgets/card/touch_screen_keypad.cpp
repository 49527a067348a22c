#include "touch_screen_keypad.h"

#include "widgets/card/keypad_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor panelGrey(0xF5F5F5);
constexpr double panelRadius = 12;
constexpr int panelPadding = 8;
constexpr int rowGap = 8;
// Four pixels on either side of each key.
constexpr int keyMargin = 4;

// "phone_key_7", "phone_key_dot", "phone_key_dash", "phone_key_backspace".
QString keyName(const QString &key) {
    if (key == u"."_s)
        return u"dot"_s;
    if (key == u"-"_s)
        return u"dash"_s;
    return key;
}

} // namespace

TouchScreenKeypad::TouchScreenKeypad(std::function<void(const QString &key)> onKeyPressed, QWidget *parent)
    : QWidget(parent)
    , _onKeyPressed(std::move(onKeyPressed)) {
    setObjectName(u"phone_keypad"_s);
    const QList<QStringList> labels{{u"9"_s, u"8"_s, u"7"_s},
                                    {u"6"_s, u"5"_s, u"4"_s},
                                    {u"3"_s, u"2"_s, u"1"_s},
                                    {u"."_s, u"0"_s, u"-"_s},
                                    {u"⌫"_s}};
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(panelPadding - keyMargin, panelPadding, panelPadding - keyMargin,
                               panelPadding);
    column->setSpacing(rowGap);
    for (const QStringList &rowLabels : labels) {
        // A left-to-right box mirrors itself under a right-to-left layout direction.
        auto *row = new QHBoxLayout;
        row->setSpacing(2 * keyMargin);
        row->setContentsMargins(keyMargin, 0, keyMargin, 0);
        QList<KeypadButton *> keys;
        for (const QString &label : rowLabels) {
            const QString key = label == u"⌫"_s ? u"backspace"_s : label;
            auto *button = new KeypadButton(
                label, [this, key] { _onKeyPressed(key); }, this);
            button->setObjectName(u"phone_key_"_s + keyName(key));
            if (key == u"backspace"_s)
                button->setAccessibleName(u"מחק"_s);
            row->addWidget(button, 1);
            keys.append(button);
        }
        column->addLayout(row);
        _rows.append(keys);
    }
}

void TouchScreenKeypad::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), panelRadius, panelRadius);
    painter.fillPath(panel, panelGrey);
}
