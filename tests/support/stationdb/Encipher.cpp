/*
 * Enciphers text in whole 8-byte blocks, optionally with the stored key and as hexadecimal digits.
 */
#include "support/stationdb/Encipher.h"

#include "foundation/des_my.h"

namespace sorvel {

std::string EncryStr(const std::string& plain, const std::string& key)
{
    std::string padded = plain;
    // Rounds up to a multiple of 8: 5 bytes become 8, 8 stay 8, and empty stays empty.
    padded.resize((plain.size() + 7) / 8 * 8, '\0');
    return des::FeistelBlocks(padded, des::MakeSubKeys(key), des::TRounds::Own);
}

std::string EncryptText(const std::string& plain)
{
    return EncryStr(plain, des::StoredKey());
}

std::string EncryptTextHex(const std::string& plain)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Unsigned, so bytes from 0x80 up do not give a negative index.
    for (unsigned char c : EncryptText(plain)) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 0x0F]);
    }
    return hex;
}

}  // namespace sorvel
