#pragma once
// One station record: the 15 text fields of a station line, in line order.
#include <string>

namespace sorvel {

struct TStationRecord {
    std::string VID;
    std::string VRadioName;
    std::string VGenre;
    std::string VCountry;
    std::string VState;
    std::string VCity;
    std::string VLanguage;
    std::string VFormat;  // first character: the stream kind
    std::string VValidity;
    std::string VSpeed;
    std::string VFrequency;
    std::string VProxy;
    std::string VHomepage;
    std::string VSchedule;
    std::string VStreamURL;  // addresses joined by "||", tried in order

    bool operator==(const TStationRecord&) const = default;
};

}  // namespace sorvel
