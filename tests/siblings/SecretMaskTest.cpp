#include "siblings/SecretMask.h"

#include <random>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SecretMask, HidesTheUserInformationOfUrls) {
    const char* const cases[][2] = {
        {"http://user:secret@host/p", "http://***@host/p"},
        {"x //u:p:q@r@host:8080?a=b@c y", "x //***@host:8080?a=b@c y"},
        {"https://host/path@x https://h#a@b", "https://host/path@x https://h#a@b"},
        {"a=\"//u:p@h\" //u:p'q@h", "a=\"//***@h\" //***@h"},
        {"//u\tp@h //@h ///u:p@h //", "//u\tp@h //***@h ///***@h //"},
        {"Open(http://u:p@h)\nmail@host", "Open(http://***@h)\nmail@host"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(MaskSecrets(text), masked);
}

TEST(SecretMask, HidesTheValuesOfSecretFields) {
    const char* const cases[][2] = {
        {"http://h/?user=a&Password=x=y&n=1", "http://h/?user=a&Password=***&n=1"},
        {"pin=1234;tan=5\r\nsid=6 rest", "pin=***;tan=***\r\nsid=*** rest"},
        {"Post(userPin=1,2) TAN_1=3", "Post(userPin=*** TAN_1=***"},
        {"shipping=1&standard=2&inside=3&spinner=4", "shipping=1&standard=2&inside=3&spinner=4"},
        {"PHPSESSID=a&x-auth-token=b&new_pwd=c&=d&pin=",
         "PHPSESSID=***&x-auth-token=***&new_pwd=***&=d&pin=***"},
        {"a=pin=1&e=//u:p@h", "a=pin=***&e=//***@h"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(MaskSecrets(text), masked);
}

// The rules once more, as regular expressions over short texts.
std::string MaskLiterally(const std::string& text) {
    static const std::regex url("//[^/?#\"\\s]*@");
    static const std::regex field(
        "(^|[^a-z0-9])([a-z0-9]*(?:auth|token)[a-z0-9]*|"
        "(?:[a-z0-9]*[0-9])?(?:pin|tan|sid)(?:[0-9][a-z0-9]*)?)=[^&;\\s]*");
    return std::regex_replace(std::regex_replace(text, url, "//***@"), field, "$1$2=***");
}

TEST(SecretMask, AgreesWithTheLiteralRules) {
    std::mt19937 random(4711);
    const std::string pieces[] = {"//",    "/",  "@",    ":",   "u",  "\"",  "?",  "&",   ";",
                                  " ",     "=",  "\n",   "pin", "x",  "tan", "#",  "sid", "1",
                                  "token", "//", "auth", "=",   "@h", "(",   "a=b"};
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int i = 0; i < 10; ++i)
            text += pieces[random() % std::size(pieces)];
        EXPECT_EQ(MaskSecrets(text), MaskLiterally(text)) << ::testing::PrintToString(text);
    }
}

TEST(SecretMask, TakesLongTextsInOneGo) {
    std::string slashes(1'000'000, '/');
    EXPECT_EQ(MaskSecrets(slashes), slashes);
    const std::string names = std::string(1'000'000, 'a') + "=" + std::string(1'000'000, '=');
    EXPECT_EQ(MaskSecrets(names), names);
}

} // namespace
