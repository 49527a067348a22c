#pragma once

#include <QColor>
#include <QWidget>

// The israeliNature background under the page stack: a plain fill with the pages on top. The landscape
// and the ambient layer come between the two later.
class ThemeBackground : public QWidget {
    Q_OBJECT

public:
    ThemeBackground(QWidget *child, QColor fill);

    QWidget *child() const { return _child; }
    // Gives the child back (unparented) and leaves this widget empty, to be deleted.
    QWidget *takeChild();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _fill;
    QWidget *_child;
};
