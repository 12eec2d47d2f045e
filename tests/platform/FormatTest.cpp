/*
 * Checks that FormatUI uses a text only if its placeholders match the arguments in number, order
 * and type, and otherwise formats the fallback. If that does not fit either, the fallback comes
 * back unformatted. The second test covers the class names given for exceptions.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"

using namespace sorvel;

TEST(FormatUI, FormatsOrFallsBack)
{
    const std::string fallback = "Found %d stations in %s";
    struct Case {
        const char* text;
        std::initializer_list<FormatArg> args;
        const char* result;
    };
    // The word "Found" marks results that came from the fallback. In "100%% in %s %D" the %% takes
    // no argument and %D works like %d, so two arguments fit.
    const Case cases[] = {
        {"%d stations in %s", {int64_t{5}, std::string("Rock")}, "5 stations in Rock"},
        {"In %s: %d",
         {int64_t{5}, std::string("Rock")},
         "Found 5 stations in Rock"},  // %s given a number
        {"%d of %d",
         {int64_t{5}, std::string("Rock")},
         "Found 5 stations in Rock"},  // %d given text
        {"Only %d",
         {int64_t{5}, std::string("Rock")},
         "Found 5 stations in Rock"},  // too many args
        {"%d, %s and %s",
         {int64_t{5}, std::string("Rock")},
         "Found 5 stations in Rock"},  // too few
        {"100%% in %s %D", {std::string("Rock"), int64_t{-1}}, "100% in Rock -1"},
        {"Trailing %", {}, "Found %d stations in %s"},  // neither fits: the fallback as it stands
        {"%5d", {int64_t{5}, std::string("Rock")}, "Found 5 stations in Rock"},  // no widths
        {"%x %s", {int64_t{5}, std::string("Rock")}, "Found 5 stations in Rock"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatUI(c.text, c.args, fallback), c.result) << c.text;
    EXPECT_TRUE(FormatFits("no placeholders", {}));
    // An argument left over is a mismatch too, even when the text has no placeholders.
    EXPECT_FALSE(FormatFits("no placeholders", {int64_t{1}}));
}

TEST(Exception, ClassNameForTheLog)
{
    EXPECT_EQ(ExceptionClassName(EReadError("x")), "EReadError");
    EXPECT_EQ(ExceptionClassName(Exception("x")), "Exception");
    EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "std::runtime_error");
    const EIniFileException e("cannot write");
    // Through a base reference the name must still come from the object's dynamic type, as in a
    // handler that catches std::exception.
    const std::exception& base = e;
    EXPECT_EQ(ExceptionClassName(base), "EIniFileException");
    EXPECT_EQ(e.Message(), "cannot write");
}
