#pragma once

#include "widgets/kit/bidi_isolate.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QPainter;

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
    // Paints the text as the label paints itself, with the painter's origin at its top left.
    void paintText(QPainter &painter) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Lines {
        QStringList lines;
        bool elided = false;
    };
    Lines _layOut(int width) const;
    // A new text or look: measured again when next asked.
    void _changed();

    QString _text;
    int _maximumLines = 1;
    BidiIsolate _isolation;
    // Layouts ask several times for the same hint and width; each answer shapes the whole text.
    mutable std::optional<QSize> _hint;
    mutable QHash<int, int> _heights;
};
