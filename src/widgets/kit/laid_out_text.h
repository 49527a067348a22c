#pragma once

#include <QString>
#include <QTextLayout>
#include <QWidget>

// Plain text wrapped at word boundaries (anywhere within a word too long for a line), read in the
// widget's direction and standing at its start. The text is laid out once for each text and width it
// is asked about, and drawn from that layout, so a long text that changes at every keystroke is shaped
// once per change rather than at every size question of the layouts. Named by its text for the
// accessibility tree.
class LaidOutText : public QWidget {
public:
    explicit LaidOutText(QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    void setText(const QString &text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _forget();
    // The layout for that width, made when the last one was for another.
    const QTextLayout &_layoutFor(int width) const;

    QString _text;
    mutable QTextLayout _layout;
    mutable int _laidOutWidth = -1;
    mutable int _height = 0;
};
