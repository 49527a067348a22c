#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QColor;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QSlider;
class QVBoxLayout;

// A list row of the settings tabs: its title at the start and a painted switch at the end. The whole
// row is the control (a checkable button named by its title), at least 56 px high.
class SettingsSwitchTile : public QAbstractButton {
    Q_OBJECT

public:
    SettingsSwitchTile(const QString &title, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A row with the label at the start and the value at the end, and a slider under it from the minimum to
// the maximum in whole steps when the maximum is whole (else in hundredths of the range). The value
// shown is the one given, also when it lies outside the range (the slider then stands at its end).
class SettingsSliderTile : public QWidget {
    Q_OBJECT

public:
    SettingsSliderTile(const QString &label, double minimum, double maximum, QWidget *parent);

    void setValue(double value);
    QSlider *slider() const { return _slider; }
    QLabel *valueLabel() const { return _value; }

signals:
    // The slider's new value, on a user's move only.
    void valueEdited(double value);

private:
    double _valueAt(int position) const;
    int _positionOf(double value) const;

    const double _minimum;
    const double _maximum;
    const int _steps;
    QLabel *const _label;
    QLabel *const _value;
    QSlider *const _slider;
};

// The tiles the settings tabs share.
class SettingsHelpers {
public:
    static SettingsSwitchTile *buildSwitchTile(const QString &title, QWidget *parent);
    // The text in a large bold title style.
    static QLabel *buildSectionTitle(const QString &text, QWidget *parent);
    static SettingsSliderTile *buildSliderTile(const QString &label, double minimum, double maximum,
                                               QWidget *parent);
    // A one-line field of body text, at least a tap target high, with its hint and keyboard hints.
    static QLineEdit *buildTextField(const QString &name, const QString &hint, Qt::InputMethodHints hints,
                                     QWidget *parent);
    // The field under its label, as an outlined field shows it; the field is named by the label.
    static QWidget *buildLabelledField(const QString &label, QWidget *field, QWidget *parent);
    // Sets the text unless the field already holds it, so the cursor stays where the user left it.
    static void showFieldText(QLineEdit *field, const QString &text);
    // Makes the content the area's column, scrolled by finger, and gives the column's layout.
    static QVBoxLayout *buildScrollingColumn(QScrollArea *area, QWidget *content);
    // A bar that runs while something loads, named for the accessibility tree.
    static QProgressBar *buildBusyIndicator(const QString &name, QWidget *parent);
};
