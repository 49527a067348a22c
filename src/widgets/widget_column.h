#pragma once

#include <QList>
#include <QWidget>

// Child widgets stacked top to bottom at the full width, with a gap between them, placed without a
// QLayout. Showing a child of a shown widget that has a layout lays out every enclosing layout up to
// the window at once; here it lays out the child alone, and the column's new height reaches the
// layouts above in one later pass however many children arrived meanwhile. The enlarged ticket adds
// its item cards to a shown panel this way.
class WidgetColumn : public QWidget {
public:
    explicit WidgetColumn(int spacing, QWidget *parent = nullptr);

    // Takes the widget as its last child and shows it.
    void append(QWidget *child);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The shown children, in order.
    QList<QWidget *> _shown() const;
    QSize _stacked(QSize (QWidget::*hint)() const) const;
    void _place();

    const int _spacing;
    QList<QWidget *> _children;
};
