#pragma once

#include <QWidget>

class QVariantAnimation;

// A small turning arc in the palette's highlight colour, shown while something runs; it turns only while
// visible. Named "טוען" for the accessibility tree.
class LoadingSpinner : public QWidget {
public:
    explicit LoadingSpinner(QWidget *parent, int size = 18);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *const _turn;
};
