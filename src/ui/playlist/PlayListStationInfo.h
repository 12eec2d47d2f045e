#pragma once
// The station description of the playlist window and the texts it is made of.
#include <string>

#include "ui/video/VideoInterfaces.h"

namespace sorvel {

// The labelled lines of a station record, joined by CR LF. The first stream address is shown
// only for a user station (plainTable), whose addresses are not enciphered in its table.
std::string StationInfoText(const TStationRecord& fields, bool plainTable);
// The same, deciding plainness by the id: user stations have ids above 100000.
std::string StationInfoText(const TStationRecord& fields);
std::string FormatText(const std::string& format);      // "Auto", "RP", "WMP"
std::string ValidityText(const std::string& validity);  // "Bad" .. "Best", "Unknown"
// A schedule or home-page address ready to open: trimmed, "http://" in front when it names no
// scheme; "" stays "".
std::string ProgramListAddress(const std::string& url);

}  // namespace sorvel
