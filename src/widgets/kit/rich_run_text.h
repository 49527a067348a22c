#pragma once

#include "widgets/kit/bidi_isolate.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <memory>

class QPainter;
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

// What measurements of a text in this font are shared under for the widget that measures it: the font
// written out (made once per font, not per text) and, for a size in points, the resolution.
QString fontMeasureKey(const QFont &font, const QWidget &host);
// Appends numbers to such a key, each as two code units, unformatted: the keys are built for every new
// widget, and formatting their numbers took most of the time of building them.
void appendKeyNumbers(QString &key, std::initializer_list<int> numbers);

// Text made of styled runs in one font, laid out, measured and painted for a widget (its host: the
// direction and the text colour are the host's) without being one, so one widget can paint several.
// Runs are set through character formats and never through markup, so outside text always shows as
// written. What layouts ask of it, its unwrapped size and heights by width, is kept for the process and
// shared by every text of the same runs and font: a card's comment lines repeat from card to card.
class RunTextLayout {
public:
    RunTextLayout();
    RunTextLayout(QList<TextRun> runs, const QFont &font);
    ~RunTextLayout();
    RunTextLayout(RunTextLayout &&) noexcept;
    RunTextLayout &operator=(RunTextLayout &&) noexcept;

    // Each returns whether anything changed.
    bool setRuns(const QList<TextRun> &runs);
    bool setIsolation(const BidiIsolate &isolation);
    bool setFont(const QFont &font);
    const QList<TextRun> &runs() const { return _runs; }
    const QFont &font() const { return _font; }
    QString plainText() const;
    QString shownText(const QWidget &host) const;

    int heightForWidth(const QWidget &host, int width) const;
    QSize sizeHint(const QWidget &host) const;
    QSize minimumSizeHint() const;
    // Paints the text into this rectangle of the host, cut off at its edges as a widget of its own is.
    void paint(QPainter &painter, const QWidget &host, const QRect &place) const;
    // After the host's direction or colours changed.
    void forget();

private:
    struct Measures;

    Measures &_measures(const QWidget &host) const;
    QTextDocument &_builtDocument(const QWidget &host) const;
    // Lays the document out for that width unless it already is: every layout shapes the whole text.
    QTextDocument &_layOutFor(const QWidget &host, int width) const;

    QList<TextRun> _runs;
    BidiIsolate _isolation;
    QFont _font;
    // Made at the first measurement or paint that needs it: a text whose size is known from an equal one
    // and that is never painted holds no document.
    mutable std::unique_ptr<QTextDocument> _document;
    mutable bool _stale = true;
    // The shared measurements of what the text's size depends on (not its colours), found again after a
    // change: a layout asks a text for its sizes many times, and its key is long.
    mutable std::shared_ptr<Measures> _measured;
};

// A `RunTextLayout` in the widget's font. It wraps to its width (height for width) and lays mixed Hebrew,
// Arabic and Latin text out in the widget's direction. Its accessible name is the plain text.
class RichRunText : public QWidget {
    Q_OBJECT

public:
    explicit RichRunText(QWidget *parent = nullptr);
    ~RichRunText() override;

    void setRuns(const QList<TextRun> &runs);
    void setPixelSize(double pixelSize);
    // The runs' own direction inside the widget's.
    void setIsolation(const BidiIsolate &isolation);
    const QList<TextRun> &runs() const { return _text.runs(); }
    // The runs' text as given.
    QString plainText() const { return _text.plainText(); }
    // The text as laid out, with the isolate around it.
    QString shownText() const { return _text.shownText(*this); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _text.heightForWidth(*this, width); }
    QSize sizeHint() const override { return _text.sizeHint(*this); }
    QSize minimumSizeHint() const override { return _text.minimumSizeHint(); }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _changed();

    RunTextLayout _text;
};
