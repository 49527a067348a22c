#pragma once

#include <QImage>
#include <QWidget>

// The landscape layer of the israeliNature background: the painting is kept in an image per size and
// device pixel ratio, so the creatures moving above it and the pages repainting over it only copy
// from that image; it is painted again only when the size or the ratio changes. Ignores pointer input.
class IsraeliNatureLandscape : public QWidget {
    Q_OBJECT

public:
    explicit IsraeliNatureLandscape(QWidget *parent = nullptr);

    // How many times the landscape itself was painted.
    int paintedImageCount() const { return _paintedImageCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _paintImageIfStale();

    QImage _image;
    int _paintedImageCount = 0;
};
