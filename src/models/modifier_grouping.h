#pragma once

#include "question.h"
#include "sub_item.h"
#include "utils/json_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Turns the flat "Modifiers" list of a newer-format order line into the questions and answers the
// ticket shows, by the modifiers' kind codes and by Hebrew words in their names. What cannot be
// attached to a question (notes and removals without a main choice) becomes comment lines. One
// grouping serves one line.
class ModifierGrouping {
public:
    // The modifier must be a JSON object; nothing in it is refused.
    void add(const Json &modifier);

    // One optional question per group, in the order the groups were created.
    QList<Question> questions() const;
    // The message with the note and removal lines after it, each on a line of its own.
    std::optional<QString> commentWith(const std::optional<QString> &message) const;

private:
    enum class Kind { with, only, extra, without, onTheSide, unknown };
    struct Modifier {
        Kind kind = Kind::unknown;
        QString rawName;
        QString cleanName;
        QString code;
        double price = 0;
    };

    static Modifier read(const Json &modifier);
    static QString prefix(Kind kind);

    void addWithout(const Modifier &modifier);
    void addInstruction(const Modifier &modifier);
    void addNamedAnswer(const Modifier &modifier, bool withMainChoice);
    void addChoice(const Modifier &modifier);
    // The answers of the group, nullptr while it has none.
    QList<SubItem> *answersOf(const QString &group);
    void append(const QString &group, const SubItem &answer);
    QString instructionGroup() const;

    std::vector<std::pair<QString, QList<SubItem>>> _groups;
    QStringList _notes;
    QStringList _removals;
    std::optional<QString> _mainChoice;
};
