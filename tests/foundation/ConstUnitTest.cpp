/*
 * Checks that each update site, stored as upper-case hex of enciphered blocks, deciphers to the
 * line at the same position in the plain list given to the build.
 */
#include "foundation/ConstUnit.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/Funs.h"
#include "foundation/des_my.h"

using namespace sorvel;

namespace {

TEST(UpdateSites, DecipherToTheSitesTheBuildWasGiven)
{
    std::ifstream plain(SORVEL_UPDATE_SITES_FILE);
    std::string line;
    for (const auto& entry : UpdateSites) {
        ASSERT_TRUE(std::getline(plain, line));
        EXPECT_EQ(entry.size() % 16, 0u) << "whole 8-byte blocks";
        EXPECT_EQ(entry.find_first_not_of("0123456789ABCDEF"), std::string_view::npos) << entry;
        EXPECT_EQ(DecryptText(HexToBytes(entry)), line);
    }
}

}  // namespace
