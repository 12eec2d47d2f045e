// sorvel-encipher: every line of stdin enciphered with the stored key, printed as one line of
// upper-case hexadecimal digits. Used at build time to embed enciphered texts.
#include <iostream>
#include <string>

#include "support/stationdb/Encipher.h"

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << sorvel::EncryptTextHex(line) << '\n';
    }
    return std::cout.good() ? 0 : 1;
}
