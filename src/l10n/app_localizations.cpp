/*
 * Keeps one shared catalogue for the whole process and looks every text up in a single table with
 * a Hebrew, an English and an Arabic column. install() fills the holder behind
 * installedCatalogue(), current() lends out what it holds, and uninstall() empties it. The
 * accessors in the header each pass their own UiText to text(), which takes the row from the
 * enumerator's position and the column from language(). A new text therefore needs an enumerator,
 * an accessor and a table row at the same position.
 */
#include "app_localizations.h"

#include "utils/kordal_error.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returned by reference so that install() and uninstall() can replace or reset the one owner. The
// static is created empty on first use, whichever function asks first.
std::unique_ptr<AppLocalizations> &installedCatalogue() {
    static std::unique_ptr<AppLocalizations> catalogue;
    return catalogue;
}

} // namespace

bool AppLocalizations::isSupported(const QLocale &locale) {
    const QLocale::Language language = locale.language();
    return language == QLocale::Hebrew || language == QLocale::English || language == QLocale::Arabic;
}

std::unique_ptr<AppLocalizations> AppLocalizations::load(const QLocale &locale) {
    // Checked before anything is built, so no catalogue is made for a language that has no column
    // in the table.
    if (!isSupported(locale))
        throw KordalError(u"AppLocalizations has no texts for the locale "_s + locale.name() +
                          u"; it supports he, en and ar"_s);
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<AppLocalizations>(new AppLocalizations(locale.language()));
}

const AppLocalizations *AppLocalizations::current() {
    // The caller does not own the result: it dangles after uninstall() or after an install() that
    // changes the language, so ask again instead of keeping the pointer.
    return installedCatalogue().get();
}

const AppLocalizations &AppLocalizations::install(const QLocale &locale) {
    std::unique_ptr<AppLocalizations> &catalogue = installedCatalogue();
    // With en_US installed, en_GB keeps the same object, while an Arabic locale replaces it and
    // destroys the old one. load() finishes before the assignment, so if it throws, the previous
    // catalogue stays installed.
    if (!catalogue || catalogue->language() != locale.language())
        catalogue = load(locale);
    return *catalogue;
}

void AppLocalizations::uninstall() {
    installedCatalogue().reset();
}

QString AppLocalizations::text(UiText id) const {
    struct Texts {
        UiText id;
        QString hebrew;
        QString english;
        QString arabic;
    };
    // In the order of UiText.
    static const std::array<Texts, 33> table{{
        {UiText::EditPhone, u"ערוך טלפון"_s, u"Edit Phone"_s, u"تعديل الهاتف"_s},
        {UiText::PhoneLabel, u"טלפון:"_s, u"Phone:"_s, u"هاتف:"_s},
        {UiText::EnterPhoneNumber, u"הזן מספר טלפון"_s, u"Enter Phone Number"_s, u"أدخل رقم الهاتف"_s},
        {UiText::Cancel, u"ביטול"_s, u"Cancel"_s, u"إلغاء"_s},
        {UiText::Save, u"שמור"_s, u"Save"_s, u"حفظ"_s},
        {UiText::ShowEnlargedRuk, u"הצג קוז מוגדל"_s, u"Show Enlarged Ruk"_s, u"عرض الزيك الموسع"_s},
        {UiText::Items, u"פריטים"_s, u"Items"_s, u"عدد العناصر"_s},
        {UiText::TerminalLabel, u"קופה:"_s, u"Terminal:"_s, u"الصندوق:"_s},
        {UiText::BranchLabel, u"סניף:"_s, u"Branch:"_s, u"الفرع:"_s},
        {UiText::CashierLabel, u"קופאי:"_s, u"Cashier:"_s, u"الصراف:"_s},
        {UiText::Cashier, u"קופאי"_s, u"Cashier"_s, u"الصراف"_s},
        {UiText::CustomerLabel, u"לקוח:"_s, u"Customer:"_s, u"الزبون:"_s},
        {UiText::Customer, u"לקוח"_s, u"Customer"_s, u"الزبون"_s},
        {UiText::Source, u"מקור"_s, u"Source"_s, u"المصدر"_s},
        {UiText::App, u"אפליקציה"_s, u"App"_s, u"تطبيق"_s},
        {UiText::NotAvailable, u"לא זמין"_s, u"Not Available"_s, u"غير متوفر"_s},
        {UiText::Delivery, u"משלוח"_s, u"Delivery"_s, u"توصيل"_s},
        {UiText::DineIn, u"לשבת"_s, u"Dine In"_s, u"للجلوس"_s},
        {UiText::Ready, u"מוכן"_s, u"Ready"_s, u"جاهز"_s},
        {UiText::Delivered, u"נמסר"_s, u"Delivered"_s, u"تم التسليم"_s},
        {UiText::RoundingLabel, u"עיגול אגורות:"_s, u"Rounding:"_s, u"تقريب الفلسات:"_s},
        {UiText::Mandatory, u"[חובה]"_s, u"[Mandatory]"_s, u"[إلزامي]"_s},
        {UiText::IngredientsLabel, u"מרכיבים:"_s, u"Ingredients:"_s, u"المكوّنات:"_s},
        {UiText::UpdateServerUrl, u"כתובת שרת עדכונים"_s, u"Update server URL"_s, u"عنوان خادم التحديثات"_s},
        {UiText::CurrentVersion, u"גרסה נוכחית"_s, u"Current version"_s, u"الإصدار الحالي"_s},
        {UiText::LatestVersion, u"גרסה אחרונה"_s, u"Latest version"_s, u"أحدث إصدار"_s},
        {UiText::VersionChanges, u"שינויים בגרסה"_s, u"Version changes"_s, u"تغييرات الإصدار"_s},
        {UiText::CheckForUpdates, u"בדוק עדכונים"_s, u"Check for updates"_s, u"التحقق من التحديثات"_s},
        {UiText::CheckingForUpdates, u"בודק עדכונים..."_s, u"Checking for updates..."_s,
         u"التحقق من التحديثات..."_s},
        {UiText::DownloadingUpdate, u"מוריד עדכון..."_s, u"Downloading update..."_s,
         u"جاري تنزيل التحديث..."_s},
        {UiText::InstallUpdate, u"התקן עדכון"_s, u"Install update"_s, u"تثبيت التحديث"_s},
        {UiText::InstallingUpdate, u"מתקין עדכון..."_s, u"Installing update..."_s,
         u"جاري تثبيت التحديث..."_s},
        {UiText::ChangeNotSaved, u"השינוי לא נשמר"_s, u"The change was not saved"_s, u"لم يتم حفظ التغيير"_s},
    }};
    // The enumerator is the index: UiText::Cancel has the value 3 and reads the fourth row.
    const Texts &texts = table[std::size_t(id)];
    // Catches a row that is out of step with the enum, but only in builds where Q_ASSERT is
    // active; elsewhere such a row would silently show another text.
    Q_ASSERT(texts.id == id);
    switch (language()) {
    case QLocale::English:
        return texts.english;
    case QLocale::Arabic:
        return texts.arabic;
    // This is the Hebrew case: load() has already refused the languages without a column.
    default:
        return texts.hebrew;
    }
}
