#pragma once

#include <QScrollArea>
#include <QString>

#include <optional>

class IconTextButton;
class QColor;
struct IconGlyph;

// The technician area's Languages & Data sub-tab: in a scrolling list, the card of the translation-file
// tools (open the editor, download the reference copies, repair the root set, translate the existing
// Hebrew keys, repair the Arabic file, export the files) and the card of the two database tables (the
// first catalogue items, the printers). It keeps no state and does no work: each button, always
// enabled, asks the page by its signal (SettingsScreen::_connectLanguagesDataSubTab), whose handlers
// show their own dialogs.
class LanguagesDataSubTab : public QScrollArea {
    Q_OBJECT

public:
    explicit LanguagesDataSubTab(QWidget *parent = nullptr);

signals:
    void editTranslationsRequested();
    void syncLanguagesRequested();
    void fixArbFilesRequested();
    void translateKeysRequested();
    void fixArabicEncodingRequested();
    void exportRequested();
    void itemsTableRequested();
    void printersTableRequested();

private:
    QWidget *_buildLanguageManagementCard();
    QWidget *_buildDataTablesCard();
    QWidget *_cardHead(const IconGlyph &icon, const QString &title, const QString &note, QWidget *card);
    // A button as wide as the card; with a colour, filled with it, its text and icon white.
    IconTextButton *_fullWidthButton(const IconGlyph &icon, const QString &label, const QString &name,
                                     void (LanguagesDataSubTab::*request)(), std::optional<QColor> colour,
                                     QWidget *card);

    QWidget *const _content;
};
