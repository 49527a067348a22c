#pragma once

#include "widgets/card/ruk_card_content_model.h"
#include "widgets/kit/bidi_isolate.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

// One line of a painted text column: a text wrapped to the width at the start side and, at the end
// side, an unwrapped price that reads left to right.
struct CardTextRow {
    CardTextLine text{};
    // The text's own direction inside the card's.
    BidiIsolate isolation{};
    std::optional<CardTextLine> price{};
};

// A column of plain-text lines painted by one widget, as a `CardLabel` per text (beside a price, in a
// row with a 6 px gap) would show them: the same wrapping, alignment, fonts, colours and sizes. A card
// line's question titles, answers and ingredients so cost one widget instead of one to three each. Its
// accessible name is its texts, one line each.
class CardTextLines : public QWidget {
    Q_OBJECT

public:
    CardTextLines(QList<CardTextRow> rows, int topMargin, QWidget *parent);

    const QList<CardTextRow> &rows() const { return _lines; }
    // A row's text and price as they are laid out (led by the direction mark, isolated), and its font.
    QString shownText(qsizetype row) const;
    QString shownPrice(qsizetype row) const;
    QFont textFont(qsizetype row) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What one text of a row measures as a label would: its hint, its minimum and its height by width.
    struct Piece {
        QString shown{};
        QFont font{};
        int flags = 0;
        // What its measurements are shared under.
        QString key{};
        QSize hint{};
        QSize minimum{};
    };
    struct Row {
        Piece text{};
        std::optional<Piece> price{};
    };

    const QList<Row> &_measured() const;
    Piece _piece(const CardTextLine &line, const BidiIsolate &isolation, bool wrap) const;
    static QSize _size(const Piece &piece, int width);
    int _textWidth(const Row &row, int width) const;
    int _rowHeight(const Row &row, int width) const;
    QSize _total(QSize Piece::*size) const;

    const QList<CardTextRow> _lines;
    const int _topMargin;
    mutable QList<Row> _rows;
    // The column's height by width: a layout pass asks for one width several times.
    mutable QHash<int, int> _heights;
};
