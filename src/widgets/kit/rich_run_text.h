#pragma once

#include "widgets/kit/bidi_isolate.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QTextDocument;

// One styled run of a text. Unset colour means the widget's text colour.
struct TextRun {
    QString text;
    QColor color{};
    int weight = 400;
    bool italic = false;
    bool strikeOut = false;

    friend bool operator==(const TextRun &, const TextRun &) = default;
};

// Text made of styled runs (colour, weight, italics, strike-through), set through character formats and
// never through markup, so outside text always shows as written. It wraps to its width (height for
// width) and lays mixed Hebrew, Arabic and Latin text out in the widget's direction. Its accessible
// name is the plain text.
class RichRunText : public QWidget {
    Q_OBJECT

public:
    explicit RichRunText(QWidget *parent = nullptr);
    ~RichRunText() override;

    void setRuns(const QList<TextRun> &runs);
    void setPixelSize(double pixelSize);
    // The runs' own direction inside the widget's.
    void setIsolation(const BidiIsolate &isolation);
    const QList<TextRun> &runs() const { return _runs; }
    // The runs' text as given.
    QString plainText() const;
    // The text as laid out, with the isolate around it.
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Measures;

    void _invalidate();
    Measures &_measures() const;
    QTextDocument &_builtDocument() const;
    // Lays the document out for that width unless it already is: every layout shapes the whole text.
    QTextDocument &_layOutFor(int width) const;

    QList<TextRun> _runs;
    BidiIsolate _isolation;
    mutable std::unique_ptr<QTextDocument> _document;
    mutable bool _stale = true;
    // What the text's size depends on (not its colours), made again after a change. What layouts asked
    // of it, its unwrapped size and heights by width, is kept for the process and shared by every text
    // of the same runs and font: a card's comment lines repeat from card to card.
    mutable QString _measureKey;
};
