/*
 * Turns a station record into labelled lines of text in the current language, and completes
 * addresses typed without a scheme. The one-argument StationInfoText decides from the station's
 * number whether the stream address is shown, then passes the record to the longer overload, which
 * builds the lines.
 */
#include "ui/playlist/PlayListStationInfo.h"

#include <cctype>

#include "foundation/LanguageU.h"
#include "platform/PascalStr.h"
#include "stationdb/RadioTextDB.h"

namespace sorvel {

namespace {

std::string Line(int label, const std::string& value)
{
    return UIStr[label] + "  " + value;
}

// Demands a letter first and only scheme characters before the "://", so an address that carries
// another one in its query does not count.
bool HasScheme(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return std::isalpha(static_cast<unsigned char>(url[0])) != 0;
}

}  // namespace

std::string FormatText(const std::string& format)
{
    if (format == "1" || format == "3") return UIStr[77];
    if (format == "2" || format == "4") return UIStr[78];
    return UIStr[76];
}

std::string ValidityText(const std::string& validity)
{
    // Only a single character from 1 to 4 has its own text: "3" gives UIStr[83], while empty, "0"
    // or "12" gives UIStr[85].
    const int v = validity.size() == 1 ? validity[0] - '0' : 0;
    return v >= 1 && v <= 4 ? UIStr[80 + v] : UIStr[85];
}

std::string StationInfoText(const TStationRecord& f, bool plainTable)
{
    const std::string crlf = "\r\n";
    std::string text = Line(64, f.VRadioName) + crlf + Line(65, f.VGenre) + crlf +
                       Line(66, f.VLanguage) + crlf +
                       Line(67, f.VCountry + " " + f.VState + " " + f.VCity) + crlf +
                       Line(68, FormatText(f.VFormat)) + crlf + Line(69, f.VSpeed) + crlf +
                       Line(70, ValidityText(f.VValidity)) + crlf;
    if (plainTable) {
        // Without a "||" find returns npos, and substr then takes the whole field.
        const size_t bar = f.VStreamURL.find("||");
        text += Line(71, Trim(f.VStreamURL.substr(0, bar))) + crlf;
    }
    text += Line(72, f.VHomepage) + crlf + Line(73, f.VSchedule) + crlf + Line(74, f.VProxy) +
            crlf + Line(75, f.VFrequency);
    return text;
}

std::string StationInfoText(const TStationRecord& fields)
{
    // A VID that is not a number counts as 0.
    return StationInfoText(fields, StrToIntDef(fields.VID, 0) > UserStationIdBase);
}

std::string ProgramListAddress(const std::string& url)
{
    const std::string address = Trim(url);
    // Empty input stays empty instead of becoming a bare scheme.
    if (address.empty() || HasScheme(address)) return address;
    return "http://" + address;
}

}  // namespace sorvel
