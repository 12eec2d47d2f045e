/*
 * Builds a list of plain language names by asking Qt for the name of each locale in a table and
 * cutting off the territory. FillLanguageNames puts the user's language in first and then runs
 * through the table; AddOnce drops names already present, so the many regional variants shrink to
 * one entry per language.
 */
#include "tools/LangList.h"

#include <QLocale>

#include "platform/PascalStr.h"

namespace sorvel {

namespace {

// The language identifiers of the list, in order, with the locale each names (two of them occur
// twice, which the "each once" rule absorbs).
struct TLangId {
    unsigned short Id;
    const char* Locale;
};
// The order here is the order of the resulting list, apart from the user's language at its head.
constexpr TLangId kLanguageIds[] = {
    {0x0436, "af"},      {0x041C, "sq"},      {0x0401, "ar_SA"}, {0x0801, "ar_IQ"},
    {0x0C01, "ar_EG"},   {0x1001, "ar_LY"},   {0x1401, "ar_DZ"}, {0x1801, "ar_MA"},
    {0x1C01, "ar_TN"},   {0x2001, "ar_OM"},   {0x2401, "ar_YE"}, {0x2801, "ar_SY"},
    {0x2C01, "ar_JO"},   {0x3001, "ar_LB"},   {0x3401, "ar_KW"}, {0x3801, "ar_AE"},
    {0x3C01, "ar_BH"},   {0x4001, "ar_QA"},   {0x042D, "eu"},    {0x0423, "be"},
    {0x0402, "bg"},      {0x0403, "ca"},      {0x0404, "zh_TW"}, {0x0404, "zh_TW"},
    {0x0804, "zh_CN"},   {0x0C04, "zh_HK"},   {0x1004, "zh_SG"}, {0x041A, "hr"},
    {0x0405, "cs"},      {0x0406, "da"},      {0x0413, "nl"},    {0x0813, "nl_BE"},
    {0x0409, "en_US"},   {0x0809, "en_GB"},   {0x0C09, "en_AU"}, {0x1009, "en_CA"},
    {0x1409, "en_NZ"},   {0x1809, "en_IE"},   {0x1C09, "en_ZA"}, {0x2009, "en_JM"},
    {0x2409, "en"},      {0x2809, "en_BZ"},   {0x2C09, "en_TT"}, {0x0425, "et"},
    {0x0438, "fo"},      {0x0429, "fa"},      {0x040B, "fi"},    {0x040C, "fr"},
    {0x080C, "fr_BE"},   {0x0C0C, "fr_CA"},   {0x100C, "fr_CH"}, {0x140C, "fr_LU"},
    {0x0407, "de"},      {0x0807, "de_CH"},   {0x0C07, "de_AT"}, {0x1007, "de_LU"},
    {0x1407, "de_LI"},   {0x0408, "el"},      {0x040D, "he"},    {0x040E, "hu"},
    {0x040F, "is"},      {0x0421, "id"},      {0x0410, "it"},    {0x0810, "it_CH"},
    {0x0411, "ja"},      {0x0412, "ko"},      {0x0812, "ko"},    {0x0426, "lv"},
    {0x0414, "nb"},      {0x0814, "nn"},      {0x0415, "pl"},    {0x0816, "pt_PT"},
    {0x0416, "pt_BR"},   {0x0418, "ro"},      {0x0419, "ru"},    {0x041A, "hr"},
    {0x081A, "sr_Latn"}, {0x0C1A, "sr_Cyrl"}, {0x041B, "sk"},    {0x0424, "sl"},
    {0x040A, "es"},      {0x080A, "es_MX"},   {0x0C0A, "es_ES"}, {0x100A, "es_GT"},
    {0x140A, "es_CR"},   {0x180A, "es_PA"},   {0x1C0A, "es_DO"}, {0x200A, "es_VE"},
    {0x240A, "es_CO"},   {0x280A, "es_PE"},   {0x2C0A, "es_AR"}, {0x300A, "es_EC"},
    {0x340A, "es_CL"},   {0x380A, "es_UY"},   {0x3C0A, "es_PY"}, {0x400A, "es_BO"},
    {0x440A, "es_SV"},   {0x480A, "es_HN"},   {0x4C0A, "es_NI"}, {0x500A, "es_PR"},
    {0x041D, "sv"},      {0x081D, "sv_FI"},   {0x041E, "th"},    {0x041F, "tr"},
    {0x0422, "uk"},      {0x042A, "vi"},
};
// Stops the build when an entry is lost or added by accident; change the number together with the
// table.
static_assert(std::size(kLanguageIds) == 106);

// Gives language and territory in Qt's English names, such as "German (Switzerland)" for de_CH,
// the form BaseLanguageName takes apart.
std::string LocaleName(const QLocale& locale)
{
    return (QLocale::languageToString(locale.language()) + " (" +
            QLocale::territoryToString(locale.territory()) + ")")
        .toStdString();
}

// The first spelling stays and later equals are dropped, so the order of the calls fixes the order
// of the list. Empty names are ignored.
void AddOnce(std::vector<std::string>& list, const std::string& name)
{
    if (name.empty()) return;
    for (const std::string& n : list)
        if (SameText(n, name)) return;
    list.push_back(name);
}

}  // namespace

// A name that starts with "(" comes out empty, which AddOnce then leaves out.
std::string BaseLanguageName(const std::string& name)
{
    const size_t p = name.find('(');
    return Trim(p == std::string::npos ? name : name.substr(0, p));
}

std::vector<std::string> FillLanguageNames(const std::string& userLanguage)
{
    std::vector<std::string> list;
    // Added before the table so that it stays on top; its own table entry is absorbed later. A
    // given name is cut to 79 bytes first.
    AddOnce(list, BaseLanguageName(userLanguage.empty() ? LocaleName(QLocale::system())
                                                        : userLanguage.substr(0, 79)));
    // The entries de, de_CH and de_AT all come down to "German", and only the first of them adds
    // anything.
    for (const TLangId& id : kLanguageIds)
        AddOnce(list, BaseLanguageName(LocaleName(QLocale(id.Locale))));
    return list;
}

}  // namespace sorvel
