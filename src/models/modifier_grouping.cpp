/*
 * Sorts modifiers, fed one at a time through add(), into named groups of answers, plus removals
 * and notes. read() turns the JSON into a kind, a price and two forms of the name, and add() picks
 * the path by kind. The order of calls matters: an egg or a salad sets _mainChoice, and removals
 * and instructions that follow join that choice's own group, while those that come without a main
 * choice end up in the comment. questions() and commentWith() then hand out the two results
 * without changing the state.
 */
#include "modifier_grouping.h"

#include "intake_object.h"
#include "utils/blanks.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

bool containsAny(const QString &text, std::initializer_list<QStringView> words) {
    return std::any_of(words.begin(), words.end(), [&](QStringView word) { return text.contains(word); });
}

// The name without blanks around it, without a leading "ללא:" or "ללא" (without), then without a
// leading "+:" or "+".
QString cleanName(const QString &rawName) {
    QString name = trimBlanks(rawName);
    // The long form is tested first because the short one is its beginning: otherwise "ללא: בצל"
    // would keep its colon. The pairs run one after the other, so a "+" behind a removed "ללא"
    // goes too.
    for (const auto &[longForm, shortForm] : {std::pair(u"ללא:"_s, u"ללא"_s), std::pair(u"+:"_s, u"+"_s)}) {
        if (name.startsWith(longForm))
            name = trimBlanks(QStringView(name).sliced(longForm.size()));
        else if (name.startsWith(shortForm))
            name = trimBlanks(QStringView(name).sliced(shortForm.size()));
    }
    return name;
}

// The quantity starts at 1; addChoice() raises it when the same choice comes again.
SubItem answerOf(const QString &code, const QString &name, double price) {
    return {.id = code, .name = name, .quantity = 1, .price = price, .included = true};
}

} // namespace

ModifierGrouping::Modifier ModifierGrouping::read(const Json &modifier) {
    const IntakeObject in(modifier, "A modifier");
    Modifier parsed;
    // The code stands in for an absent or null name.
    parsed.rawName = in.text("Name").value_or(in.textOrEmpty("Code"));
    parsed.cleanName = cleanName(parsed.rawName);
    parsed.code = in.textOrEmpty("Code");
    // "TotalPrice" is read only when "Price" is absent or null; a "Price" of 0 stays 0.
    parsed.price = in.number(in.value("Price") ? "Price" : "TotalPrice");
    // The kind is compared as a number: a text holding a code's digits is an unknown kind.
    const Json *kind = in.value("ModifItemCode");
    // An absent kind becomes 0, which matches none of the codes below and so gives unknown.
    const double code = kind && kind->is_number() ? kind->get<double>() : 0;
    parsed.kind = code == 1   ? Kind::with
                  : code == 2 ? Kind::only
                  : code == 3 ? Kind::extra
                  : code == 5 ? Kind::without
                  : code == 8 ? Kind::onTheSide
                              : Kind::unknown;
    return parsed;
}

// Null for with and unknown; the callers ask only for kinds that have a word.
QString ModifierGrouping::prefix(Kind kind) {
    switch (kind) {
    case Kind::only:
        return u"רק"_s;
    case Kind::extra:
        return u"הרבה"_s;
    case Kind::without:
        return u"בלי"_s;
    case Kind::onTheSide:
        return u"בצד"_s;
    case Kind::with:
    case Kind::unknown:
        break;
    }
    return QString();
}

void ModifierGrouping::add(const Json &json) {
    const Modifier modifier = read(json);
    switch (modifier.kind) {
    case Kind::without:
        addWithout(modifier);
        break;
    case Kind::only:
    case Kind::extra:
    case Kind::onTheSide:
        addInstruction(modifier);
        break;
    case Kind::with:
        // A colon marks "group: answer"; without one, the words in the name decide the group.
        if (modifier.rawName.contains(u':'))
            addNamedAnswer(modifier, true);
        else
            addChoice(modifier);
        break;
    case Kind::unknown:
        // Tested before the colon, since "ללא: בצל" would otherwise be split into a group and an
        // answer.
        if (trimBlanks(modifier.rawName).startsWith(u"ללא"_s))
            addWithout(modifier);
        else if (modifier.rawName.contains(u':'))
            addNamedAnswer(modifier, false);
        else
            append(u"הכנה"_s, answerOf(modifier.code, modifier.rawName, modifier.price));
        break;
    }
}

QString ModifierGrouping::instructionGroup() const {
    // The choice is part of the group's name, so differently named choices gather their
    // instructions apart: after "חביתה" the group is "הוראות הכנה - חביתה:".
    return u"הוראות הכנה - "_s + _mainChoice.value_or(QString()) + u':';
}

void ModifierGrouping::addWithout(const Modifier &modifier) {
    // Without a main choice only the bare name is kept, and commentWith() puts the word "בלי"
    // before it later.
    if (!_mainChoice) {
        _removals.append(modifier.cleanName);
        return;
    }
    // As an answer, a removal costs 0 whatever price the modifier carries.
    append(instructionGroup(), answerOf(modifier.code, prefix(Kind::without) + u' ' + modifier.cleanName, 0));
}

void ModifierGrouping::addInstruction(const Modifier &modifier) {
    // The word is added here for both outcomes, so commentWith() joins the notes as they are. The
    // price survives only in an answer, as a note is plain text.
    const QString text = prefix(modifier.kind) + u' ' + modifier.cleanName;
    if (!_mainChoice)
        _notes.append(text);
    else
        append(instructionGroup(), answerOf(modifier.code, text, modifier.price));
}

// "group: answer"; an empty group part names the size, or, after a main choice, the question of an
// addition to it (paid or not).
void ModifierGrouping::addNamedAnswer(const Modifier &modifier, bool withMainChoice) {
    // add() comes here only for names that hold a colon, so the index is valid. The first colon
    // splits; later ones stay in the answer.
    const qsizetype colon = modifier.rawName.indexOf(u':');
    QString group = trimBlanks(QStringView(modifier.rawName).first(colon));
    // Stars are removed wherever they stand, and the second trim takes the blanks they leave: "*
    // רוטב" becomes "רוטב".
    group = trimBlanks(group.remove(u'*'));
    const QString answer = trimBlanks(QStringView(modifier.rawName).sliced(colon + 1));
    // An unknown kind passes false, so its group is not tied to the main choice and even a lone
    // "+" stays as written.
    if (!withMainChoice || !_mainChoice) {
        if (group.isEmpty())
            group = u"גודל"_s;
    } else if (group.isEmpty() || group == u"+"_s) {
        // After the main choice "חביתה", "+: גבינה" priced 5 goes under "האם תרצה תוספת בתשלום
        // בחביתה?:", and priced 0 under "האם תרצה בחביתה ?:".
        group = modifier.price > 0 ? u"האם תרצה תוספת בתשלום ב"_s + *_mainChoice + u"?:"_s
                                   : u"האם תרצה ב"_s + *_mainChoice + u" ?:"_s;
    }
    append(group, answerOf(modifier.code, answer, modifier.price));
}

// A choice of kind "with" without a colon: an egg, a bread, a salad or a side. Eggs and salads become
// the main choice that later instructions refer to; a repeated choice raises the answer's quantity.
void ModifierGrouping::addChoice(const Modifier &modifier) {
    const QString &name = modifier.rawName;
    QString group;
    // The first matching list wins: "ביצה עם לחם" is an egg, not a bread.
    if (containsAny(name, {u"ביצה", u"חביתה", u"עין", u"שבור"})) {
        group = u"סוג הביצה"_s;
        _mainChoice = name;
    } else if (containsAny(name, {u"לחם", u"מחמצת", u"לחמניה", u"פיתה"})) {
        group = u"סוג הלחם"_s;
        // Bread, like the additions in the last branch, ends the main choice, so a removal that
        // follows goes to the comment again.
        _mainChoice.reset();
    } else if (name.contains(u"סלט"_s)) {
        group = u"סוג הסלט"_s;
        _mainChoice = name;
    } else {
        group = containsAny(name, {u"תפוח אדמה", u"תוספת"}) ? u"תוספות לבחירה"_s : u"תוספות"_s;
        _mainChoice.reset();
    }
    if (QList<SubItem> *answers = answersOf(group)) {
        // Either the same code or the same name marks a repeat: a choice that comes twice leaves
        // one answer with quantity 2.
        const auto same = std::find_if(answers->begin(), answers->end(), [&](const SubItem &answer) {
            return answer.id == modifier.code || answer.name == name;
        });
        if (same != answers->end()) {
            ++same->quantity;
            return;
        }
    }
    append(group, answerOf(modifier.code, name, modifier.price));
}

// The pointer reaches into _groups, so both callers use it at once, before another group is added.
QList<SubItem> *ModifierGrouping::answersOf(const QString &group) {
    const auto found =
        std::find_if(_groups.begin(), _groups.end(), [&](const auto &entry) { return entry.first == group; });
    return found != _groups.end() ? &found->second : nullptr;
}

// A group is created at the end together with its first answer, so groups keep the order of first
// use and none is empty.
void ModifierGrouping::append(const QString &group, const SubItem &answer) {
    if (QList<SubItem> *answers = answersOf(group))
        answers->append(answer);
    else
        _groups.emplace_back(group, QList<SubItem>{answer});
}

QList<Question> ModifierGrouping::questions() const {
    QList<Question> questions;
    questions.reserve(qsizetype(_groups.size()));
    for (const auto &[name, answers] : _groups) {
        double price = 0;
        for (const SubItem &answer : answers)
            price += answer.price;
        // Each gathered answer counts as selected: three answers in the group give selectedAnswers
        // 3.
        questions.append({.name = name,
                          .mandatory = false,
                          .alignedItems = answers,
                          .price = price,
                          .selectedAnswers = answers.size()});
    }
    return questions;
}

// The message comes first, then a line of notes, then a line of removals: "חם" with the note "הרבה
// גבינה" and the removals "בצל" and "עגבניה" ends in the line "בלי בצל, בלי עגבניה".
std::optional<QString> ModifierGrouping::commentWith(const std::optional<QString> &message) const {
    QStringList lines;
    if (!_notes.isEmpty())
        lines.append(_notes.join(u", "_s));
    if (!_removals.isEmpty()) {
        QStringList removals;
        for (const QString &removal : _removals)
            removals.append(prefix(Kind::without) + u' ' + removal);
        lines.append(removals.join(u", "_s));
    }
    // With nothing to add, the message is returned as it came: none stays none and an empty text
    // stays empty.
    if (lines.isEmpty())
        return message;
    const QString extra = lines.join(u'\n');
    // An empty message is left out, so the comment does not begin with a line break.
    return message && !message->isEmpty() ? *message + u'\n' + extra : extra;
}
