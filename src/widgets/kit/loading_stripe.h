#pragma once

#include <QWidget>

class QVariantAnimation;

// A thin endless progress line: a segment in the palette's highlight colour sliding along a pale track,
// in the reading direction; it moves only while visible. It paints every pixel it covers with solid
// colours, so a step repaints the line alone and nothing under it (a reload shows it up to 20 times a
// second over the whole grid's width). Named "טוען" for the accessibility tree.
class LoadingStripe : public QWidget {
public:
    explicit LoadingStripe(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *const _slide;
};
