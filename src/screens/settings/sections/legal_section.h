#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

struct IconGlyph;

// One block of the legal texts: its title and its paragraphs.
struct LegalBlock {
    QString title;
    QStringList paragraphs;
};

// The terms of use and the disclaimer, fixed Hebrew text in three cards: an introduction, the terms
// (a gavel) and the disclaimer (a warning). No controls, no state.
class LegalSection : public QScrollArea {
    Q_OBJECT

public:
    explicit LegalSection(QWidget *parent = nullptr);

    static const QList<LegalBlock> &termsBlocks();
    static const QList<LegalBlock> &disclaimerBlocks();

private:
    QWidget *_buildIntroductionCard();
    QWidget *_buildSectionCard(const QString &name, const IconGlyph &icon, const QString &title,
                               const QList<LegalBlock> &blocks);

    QWidget *const _content;
};
