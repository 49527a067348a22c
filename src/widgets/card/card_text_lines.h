#pragma once

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/bidi_isolate.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

// One line of a painted text column: a text wrapped to the width at the start side and, at the end
// side, an unwrapped price that reads left to right.
struct CardTextRow {
    CardTextLine text{};
    // The text's own direction inside the card's.
    BidiIsolate isolation{};
    std::optional<CardTextLine> price{};
};

// A column of plain-text lines as a `CardLabel` per text (beside a price, in a row with a 6 px gap)
// would show them in a column of their own: the same wrapping, alignment, fonts, colours and sizes. It is
// no widget: the widget that paints it (its host) gives it its font, direction, palette and style.
class CardTextColumn {
public:
    CardTextColumn(QList<CardTextRow> rows, int topMargin);

    const QList<CardTextRow> &rows() const { return _lines; }
    // Its texts, one line each ("text price" for a priced row).
    QString texts() const;
    // A row's text and price as they are laid out (led by the direction mark, isolated), and its font.
    QString shownText(const QWidget &host, qsizetype row) const;
    QString shownPrice(const QWidget &host, qsizetype row) const;
    QFont textFont(const QWidget &host, qsizetype row) const;

    int heightForWidth(const QWidget &host, int width) const;
    QSize sizeHint(const QWidget &host) const;
    QSize minimumSizeHint(const QWidget &host) const;
    // Paints the column into this rectangle of the host.
    void paint(QPainter &painter, const QWidget &host, const QRect &place) const;
    // After the host's font or direction changed.
    void forget();

private:
    // What one text of a row measures as a label would: its hint, its minimum and its height by width.
    struct Piece {
        QString shown{};
        QFont font{};
        int flags = 0;
        // Its sizes by width, shared by every piece of the same text, font and flags.
        std::shared_ptr<QHash<int, QSize>> sizes{};
        QSize hint{};
        QSize minimum{};
    };
    struct Row {
        Piece text{};
        std::optional<Piece> price{};
    };

    const QList<Row> &_measured(const QWidget &host) const;
    static Piece _piece(const QWidget &host, const QString &hostKey, const CardTextLine &line,
                        const BidiIsolate &isolation, bool wrap);
    static QSize _size(const Piece &piece, int width);
    static int _textWidth(const Row &row, int width);
    static int _rowHeight(const Row &row, int width);
    QSize _total(const QWidget &host, QSize Piece::*size) const;

    QList<CardTextRow> _lines;
    int _topMargin = 0;
    mutable QList<Row> _rows;
    // The column's height by width: a layout pass asks for one width several times.
    mutable QHash<int, int> _heights;
};

// One `CardTextColumn` painted by a widget of its own. A card line's question titles, answers and
// ingredients so cost one widget instead of one to three each. Its accessible name is its texts, one
// line each.
class CardTextLines : public QWidget {
    Q_OBJECT

public:
    CardTextLines(QList<CardTextRow> rows, int topMargin, QWidget *parent);

    const QList<CardTextRow> &rows() const { return _column.rows(); }
    QString shownText(qsizetype row) const { return _column.shownText(*this, row); }
    QString shownPrice(qsizetype row) const { return _column.shownPrice(*this, row); }
    QFont textFont(qsizetype row) const { return _column.textFont(*this, row); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _column.heightForWidth(*this, width); }
    QSize sizeHint() const override { return _column.sizeHint(*this); }
    QSize minimumSizeHint() const override { return _column.minimumSizeHint(*this); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    CardTextColumn _column;
};
