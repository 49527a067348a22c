/*
 * Holds the table of icon glyphs and turns them into something drawable. A glyph is text: its code
 * point becomes a one-character string, drawn with the font that font() builds. Widgets that paint
 * for themselves use that font directly, while icon() renders the glyph into a pixmap for controls
 * that want a QIcon. A new glyph takes three edits: the declaration in the header, a definition
 * here and an entry in all(), where a forgotten one raises no compile error.
 */
#include "icons.h"

#include "widgets/pixel_size.h"

#include <QPainter>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

// Code points from the font package's table (scss/_variables.scss of fonts-material-design-icons-iconfont).
const IconGlyph Icons::checkCircle{u"check_circle"_s, 0xe86c};
// These objects hold strings and are built at program start, in the order written here. The
// language sets no such order between source files, so a static object elsewhere must not read
// them while it is being built itself.
const IconGlyph Icons::shoppingBag{u"shopping_bag"_s, 0xf1cc};
const IconGlyph Icons::deliveryDining{u"delivery_dining"_s, 0xea72};
const IconGlyph Icons::restaurant{u"restaurant"_s, 0xe56c};
const IconGlyph Icons::info{u"info"_s, 0xe88e};
// The code point alone decides what is drawn; the name only takes part in comparing glyphs.
// Related glyphs have no fixed distance in the table (up is 0xe316, down 0xe313), so look each one
// up instead of counting on from its partner.
const IconGlyph Icons::keyboardArrowUp{u"keyboard_arrow_up"_s, 0xe316};
const IconGlyph Icons::keyboardArrowDown{u"keyboard_arrow_down"_s, 0xe313};
const IconGlyph Icons::textFields{u"text_fields"_s, 0xe262};
const IconGlyph Icons::textFormat{u"text_format"_s, 0xe165};
// This one and the next are direct neighbours, 0xf1ce and 0xf1cf: a slip in the last digit draws
// the other of the pair, not a missing glyph.
const IconGlyph Icons::openInFull{u"open_in_full"_s, 0xf1ce};
const IconGlyph Icons::closeFullscreen{u"close_fullscreen"_s, 0xf1cf};
const IconGlyph Icons::phone{u"phone"_s, 0xe0cd};
const IconGlyph Icons::edit{u"edit"_s, 0xe3c9};
const IconGlyph Icons::settings{u"settings"_s, 0xe8b8};
const IconGlyph Icons::language{u"language"_s, 0xe894};
const IconGlyph Icons::print{u"print"_s, 0xe8ad};
const IconGlyph Icons::close{u"close"_s, 0xe5cd};
const IconGlyph Icons::storage{u"storage"_s, 0xe1db};
const IconGlyph Icons::tv{u"tv"_s, 0xe333};
const IconGlyph Icons::schedule{u"schedule"_s, 0xe8b5};
const IconGlyph Icons::person{u"person"_s, 0xe7fd};
const IconGlyph Icons::store{u"store"_s, 0xe8d1};
const IconGlyph Icons::pointOfSale{u"point_of_sale"_s, 0xf17e};
const IconGlyph Icons::backspace{u"backspace"_s, 0xe14a};
// Another tight group: cancel is 0xe5c9, check 0xe5ca, chevron_left 0xe5cb and close 0xe5cd.
const IconGlyph Icons::check{u"check"_s, 0xe5ca};
const IconGlyph Icons::rssFeed{u"rss_feed"_s, 0xe0e5};
const IconGlyph Icons::sms{u"sms"_s, 0xe625};
const IconGlyph Icons::notificationsActive{u"notifications_active"_s, 0xe7f7};
const IconGlyph Icons::cancel{u"cancel"_s, 0xe5c9};
const IconGlyph Icons::translate{u"translate"_s, 0xe8e2};
const IconGlyph Icons::refresh{u"refresh"_s, 0xe5d5};
// 0xe000 is the first code point of Unicode's private use area and a real glyph here; the value of
// an unset IconGlyph is 0.
const IconGlyph Icons::error{u"error"_s, 0xe000};
const IconGlyph Icons::warning{u"warning"_s, 0xe002};
const IconGlyph Icons::comment{u"comment"_s, 0xe0b9};
const IconGlyph Icons::timer{u"timer"_s, 0xe425};
const IconGlyph Icons::zoomIn{u"zoom_in"_s, 0xe8ff};
const IconGlyph Icons::addCircleOutline{u"add_circle_outline"_s, 0xe148};
const IconGlyph Icons::hourglassEmpty{u"hourglass_empty"_s, 0xe88b};
// One digit away from comment, which is 0xe0b9; the two are separate glyphs.
const IconGlyph Icons::message{u"message"_s, 0xe0c9};
const IconGlyph Icons::phoneAndroid{u"phone_android"_s, 0xe324};
const IconGlyph Icons::screenShare{u"screen_share"_s, 0xe0e2};
const IconGlyph Icons::save{u"save"_s, 0xe161};
const IconGlyph Icons::contentCopy{u"content_copy"_s, 0xe14d};
const IconGlyph Icons::dns{u"dns"_s, 0xe875};
// The one member not named after its glyph: delete is a C++ keyword, so only the string keeps the
// table's name.
const IconGlyph Icons::trash{u"delete"_s, 0xe872};
const IconGlyph Icons::wifiFind{u"wifi_find"_s, 0xeb31};
const IconGlyph Icons::science{u"science"_s, 0xea4b};
const IconGlyph Icons::chevronLeft{u"chevron_left"_s, 0xe5cb};
const IconGlyph Icons::send{u"send"_s, 0xe163};
const IconGlyph Icons::lock{u"lock"_s, 0xe897};
const IconGlyph Icons::doneAll{u"done_all"_s, 0xe877};
const IconGlyph Icons::cleaningServices{u"cleaning_services"_s, 0xf0ff};
const IconGlyph Icons::lockOpen{u"lock_open"_s, 0xe898};
const IconGlyph Icons::update{u"update"_s, 0xe923};
const IconGlyph Icons::fileDownload{u"file_download"_s, 0xe2c4};
const IconGlyph Icons::gavel{u"gavel"_s, 0xe90e};
const IconGlyph Icons::add{u"add"_s, 0xe145};
const IconGlyph Icons::search{u"search"_s, 0xe8b6};
const IconGlyph Icons::inbox{u"inbox"_s, 0xe156};
const IconGlyph Icons::filterList{u"filter_list"_s, 0xe152};
const IconGlyph Icons::code{u"code"_s, 0xe86f};
const IconGlyph Icons::restore{u"restore"_s, 0xe8b3};
const IconGlyph Icons::calendarToday{u"calendar_today"_s, 0xe935};
const IconGlyph Icons::pending{u"pending"_s, 0xef64};
const IconGlyph Icons::cloudDownload{u"cloud_download"_s, 0xe2c0};
const IconGlyph Icons::build{u"build"_s, 0xe869};
const IconGlyph Icons::tableChart{u"table_chart"_s, 0xe265};
const IconGlyph Icons::tableView{u"table_view"_s, 0xf1be};

// The list is built from copies at the first call and lives until the program ends, so the
// reference may be kept. It follows the order of the definitions above, which makes the two easy
// to compare after an addition.
const QList<IconGlyph> &Icons::all() {
    static const QList<IconGlyph> glyphs{checkCircle,
                                         shoppingBag,
                                         deliveryDining,
                                         restaurant,
                                         info,
                                         keyboardArrowUp,
                                         keyboardArrowDown,
                                         textFields,
                                         textFormat,
                                         openInFull,
                                         closeFullscreen,
                                         phone,
                                         edit,
                                         settings,
                                         language,
                                         print,
                                         close,
                                         storage,
                                         tv,
                                         schedule,
                                         person,
                                         store,
                                         pointOfSale,
                                         backspace,
                                         check,
                                         rssFeed,
                                         sms,
                                         notificationsActive,
                                         cancel,
                                         translate,
                                         refresh,
                                         error,
                                         warning,
                                         comment,
                                         timer,
                                         zoomIn,
                                         addCircleOutline,
                                         hourglassEmpty,
                                         message,
                                         phoneAndroid,
                                         screenShare,
                                         save,
                                         contentCopy,
                                         dns,
                                         trash,
                                         wifiFind,
                                         science,
                                         chevronLeft,
                                         send,
                                         lock,
                                         doneAll,
                                         cleaningServices,
                                         lockOpen,
                                         update,
                                         fileDownload,
                                         gavel,
                                         add,
                                         search,
                                         inbox,
                                         filterList,
                                         code,
                                         restore,
                                         calendarToday,
                                         pending,
                                         cloudDownload,
                                         build,
                                         tableChart,
                                         tableView};
    return glyphs;
}

// Must equal the family name the embedded font registers under. Qt does not fail on an unknown
// family; it picks another font, and the glyphs would come out as boxes or unrelated signs.
QString Icons::family() {
    return u"Material Icons"_s;
}

QFont Icons::font(double pixelSize) {
    QFont font(family());
    // QFont takes a whole pixel size above zero, so a fractional size is converted first.
    font.setPixelSize(toPixelSize(pixelSize));
    // Keeps Qt from fetching a character this font lacks from another one. Private use code points
    // mean something different in each font, so a substitute could show an unrelated symbol.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// The colour and size are fixed in the pixmap, so a change of either needs a new icon. QPixmap
// needs the GUI application object to exist, which rules out calling this for static objects.
QIcon Icons::icon(const IconGlyph &glyph, const QColor &color, int pixelSize) {
    // One spare pixel on each side of the glyph: the default size of 22 gives a 24 by 24 pixmap.
    QPixmap pixmap(pixelSize + 2, pixelSize + 2);
    // A new pixmap's contents are undefined until filled, and the glyph covers only part of it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph.text());
    return QIcon(pixmap);
}
