/*
 * Works out which Hebrew texts still need an English or an Arabic translation, so that texts
 * already translated are not requested again. workList() reduces the Hebrew entries to one per
 * base key; make() takes that list and looks each key up in the two existing translations, which
 * it first reduces to base keys in the same way. The two languages are judged apart and end up in
 * separate request lists. Apart from console lines, the code has no effect outside the values it
 * returns.
 */
#include "bulk_translation_plan.h"

#include "translation/ai_translation_service.h"
#include "translation/arb_key_validator.h"
#include "utils/console.h"
#include "utils/prefix_counts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString planWriter = u"AiTranslationService: "_s;

// Lets a translation stored under "item5_TA" be found by the work list's key "item5". The first
// entry wins whatever its text: if it is empty or still Hebrew, a later entry of the same base key
// is not consulted and the text counts as untranslated.
ArbEntries firstByBaseKey(const ArbEntries &entries) {
    ArbEntries result;
    result.reserve(entries.size());
    for (const auto &[key, text] : entries) {
        if (const QString base = BulkTranslationPlan::baseKey(key); !result.contains(base))
            result.set(base, text);
    }
    return result;
}

bool usable(const ArbEntries &existing, const QString &key) {
    const QString *text = existing.find(key);
    return text && !text->isEmpty() && !ArbKeyValidator::holdsHebrew(*text);
}

QString flag(bool value) {
    return value ? u"true"_s : u"false"_s;
}

} // namespace

QString BulkTranslationPlan::baseKey(const QString &key) {
    // Removes one suffix only: "item5_TA" gives "item5", while "item5_ta_ta" gives "item5_ta".
    return key.endsWith(u"_ta"_s, Qt::CaseInsensitive) ? key.chopped(3) : key;
}

ArbEntries BulkTranslationPlan::workList(const ArbEntries &hebrew) {
    PrefixCounts kinds(
        {u"subitem"_s, u"ingredient"_s, u"modifier"_s, u"question"_s, u"item"_s, u"comment"_s});
    ArbEntries work;
    for (const auto &[key, text] : hebrew) {
        // Counted before the filter below, so entries without Hebrew and second spellings of a
        // base key are included, and the counts by kind can add up to more than the total to
        // translate.
        kinds.add(key);
        const QString base = baseKey(key);
        // The Hebrew test comes before the key is taken, so an entry without Hebrew does not claim
        // its base key: after "item5" with the text "Cola", a Hebrew "item5_TA" still enters the
        // list as "item5".
        if (!ArbKeyValidator::holdsHebrew(text) || work.contains(base))
            continue;
        work.set(base, text);
        if (base != key)
            console(planWriter + u"Using original key "_s + ArbKeyValidator::inQuotes(key) +
                    u" from ARB MapEntry, normalized to "_s + ArbKeyValidator::inQuotes(base) +
                    u" for translation"_s);
    }
    console(planWriter + u"Found in Hebrew ARB: %1 items, %2 sub-items, %3 ingredients, %4 modifiers, %5 "
                         "questions, %6 comments"_s.arg(kinds[u"item"_s])
                             .arg(kinds[u"subitem"_s])
                             .arg(kinds[u"ingredient"_s])
                             .arg(kinds[u"modifier"_s])
                             .arg(kinds[u"question"_s])
                             .arg(kinds[u"comment"_s]));
    console(planWriter + u"Total items to translate: "_s + QString::number(work.size()));
    return work;
}

BulkTranslationPlan BulkTranslationPlan::make(const ArbEntries &work, const ArbEntries &english,
                                              const ArbEntries &arabic) {
    // Rounds up: with a batch size of 10, 41 items would give (41 + 9) / 10 = 5. The number serves
    // the console line only and is based on the whole work list, not on the shorter request lists.
    const qsizetype batches =
        (work.size() + AiTranslationService::batchSize - 1) / AiTranslationService::batchSize;
    console(planWriter + u"Splitting %1 items into %2 batches"_s.arg(work.size()).arg(batches));
    BulkTranslationPlan plan;
    plan.existingEnglish = firstByBaseKey(english);
    plan.existingArabic = firstByBaseKey(arabic);
    int usableEnglish = 0;
    int usableArabic = 0;
    for (const auto &[key, text] : work) {
        const bool hasEnglish = usable(plan.existingEnglish, key);
        const bool hasArabic = usable(plan.existingArabic, key);
        usableEnglish += hasEnglish ? 1 : 0;
        usableArabic += hasArabic ? 1 : 0;
        // One usable language is enough for this line; its flags tell which one is skipped, and
        // the other is still requested below.
        if (hasEnglish || hasArabic)
            console(planWriter + u"Item "_s + ArbKeyValidator::inQuotes(key) +
                    u" already translated - skipping (EN: "_s + flag(hasEnglish) + u", AR: "_s +
                    flag(hasArabic) + u')');
        if (!hasEnglish)
            plan.englishRequests.set(key, text);
        if (!hasArabic)
            plan.arabicRequests.set(key, text);
    }

    // Modifier and comment keys are not among these kinds, so the lines by kind can add up to less
    // than the totals for each language.
    const QStringList kinds{u"subitem"_s, u"ingredient"_s, u"question"_s, u"item"_s};
    PrefixCounts englishKinds(kinds);
    PrefixCounts arabicKinds(kinds);
    for (const auto &[key, text] : plan.englishRequests)
        englishKinds.add(key);
    for (const auto &[key, text] : plan.arabicRequests)
        arabicKinds.add(key);
    // The existing count covers the language's whole file, including keys outside the work list.
    // The other two numbers split the work list: with 10 entries and 6 usable texts they are 6 and
    // 4.
    const auto languageLine = [](const QString &language, qsizetype existing, int done, qsizetype needed) {
        console(u"  - %1: %2 existing, %3 already translated, %4 need translation"_s.arg(language)
                    .arg(existing)
                    .arg(done)
                    .arg(needed));
    };
    console(planWriter + u"Translation status:"_s);
    languageLine(u"English"_s, plan.existingEnglish.size(), usableEnglish, plan.englishRequests.size());
    languageLine(u"Arabic"_s, plan.existingArabic.size(), usableArabic, plan.arabicRequests.size());
    for (const auto &[label, kind] :
         {std::pair(u"Items"_s, u"item"_s), std::pair(u"Sub-items"_s, u"subitem"_s),
          std::pair(u"Ingredients"_s, u"ingredient"_s), std::pair(u"Questions"_s, u"question"_s)})
        console(u"  - %1 needing translation: %2 (EN), %3 (AR)"_s.arg(label)
                    .arg(englishKinds[kind])
                    .arg(arabicKinds[kind]));
    return plan;
}
