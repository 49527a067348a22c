#pragma once

#include "widgets/kit/bidi_isolate.h"

#include <QWidget>

// Plain text wrapped over at most N lines, the last one cut with an ellipsis when the text is longer.
// Its accessible name is the whole text.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setMaximumLines(int lines);
    // The text's own direction inside the label's; text() stays as given.
    void setIsolation(const BidiIsolate &isolation);
    const QString &text() const { return _text; }
    int maximumLines() const { return _maximumLines; }
    // The text as drawn at the current width, one entry per line.
    QStringList shownLines() const { return _layOut(width()).lines; }
    bool isElided() const { return _layOut(width()).elided; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines {
        QStringList lines;
        bool elided = false;
    };
    Lines _layOut(int width) const;

    QString _text;
    int _maximumLines = 1;
    BidiIsolate _isolation;
};
