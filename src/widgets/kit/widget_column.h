#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

// Child widgets stacked top to bottom at the full width, with a gap between them, placed without a
// QLayout. Showing a child of a shown widget that has a layout lays out every enclosing layout up to
// the window at once; here it lays out the child alone, and the column's new height reaches the
// layouts above in one later pass however many children arrived meanwhile. The enlarged ticket adds
// its item cards to a shown panel this way.
//
// The layouts above ask for the column's hints and heights at more than one width on every pass, and a
// child of wrapped texts measures every text again for each. So the column keeps what a child with a
// layout answered until that child's layout asks for a pass of its own, which it does on any change
// inside: a pass after one card changed measures that card alone.
class WidgetColumn : public QWidget {
public:
    explicit WidgetColumn(int spacing, QWidget *parent = nullptr);

    // Takes the widget as its last child, placed below the others, and shows it.
    void append(QWidget *child);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What a child answered so far.
    struct Measured {
        std::optional<QSize> minimumHint;
        QHash<int, int> heights;
    };

    // The shown children, in order.
    QList<QWidget *> _shown() const;
    // None for a child without a layout: its changes reach the column alone, not saying whose they are.
    Measured *_measured(const QWidget *child) const;
    int _heightAt(const QWidget *child, int width) const;
    QSize _minimumHintOf(const QWidget *child) const;
    void _place();

    const int _spacing;
    QList<QWidget *> _children;
    mutable QHash<const QObject *, Measured> _kept;
};
