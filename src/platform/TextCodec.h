#pragma once
// Text comes in as bytes and leaves as UTF-8. A leading BOM is dropped; bytes that are valid
// UTF-8 are taken as they are; anything else is decoded from a legacy code page through iconv.
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

bool IsValidUtf8(std::string_view bytes);
// "GB18030" for "chs", "BIG5" for "cht", "CP1252" for every other language code.
std::string CodePageForLanguage(std::string_view languageCode);
// The code page of a Windows font charset: 134 GB18030, 136 BIG5, others CP1252.
std::string CodePageForCharset(int charset);
// UTF-8 as it is, otherwise decoded from codePage (undecodable bytes become U+FFFD).
std::string DecodeText(std::string_view bytes, std::string_view codePage);
// bytes decoded from codePage when all of them are valid in it; nothing otherwise.
std::optional<std::string> DecodeExactly(std::string_view bytes, std::string_view codePage);
// UTF-8 to a legacy code page; characters it cannot hold become "?".
std::string EncodeText(std::string_view utf8, std::string_view codePage);

}  // namespace sorvel
