// Texts between code pages, for the log and on the terminal.
#include <platform/CodePage.h>
#include <platform/Diagnostics.h>
#include <platform/Prompt.h>
#include <platform/Secrets.h>

#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "system/TerminalPrompt.h"

namespace {

using namespace platform;

TEST(CodePage, EveryByteComesBack) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    EXPECT_EQ(AnsiFromWide(WideFromAnsi(bytes)), bytes);
    EXPECT_EQ(AnsiFromUtf8(Utf8FromAnsi(bytes)).View(), bytes);
    EXPECT_EQ(WideFromAnsi("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xFF"),
              u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00FF");
}

TEST(CodePage, WhatItLacksBecomesAQuestionMark) {
    EXPECT_EQ(AnsiFromWide(u"\u20AC\u0080\u0394\uFFFD"), "\x80???");
    EXPECT_EQ(AnsiFromWide(u"a\U0001F600b"), "a?b") << "one character, one question mark";
}

TEST(CodePage, Utf8AndWideAgreeOnEveryPlaneAndReplaceWhatIsBroken) {
    const std::string utf8 = "A\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"
                             "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    const std::u16string wide = u"A\u0080\u07FF\u0800\uD7FF\uE000\U00010000\U0010FFFF";
    EXPECT_EQ(WideFromUtf8(utf8), wide);
    EXPECT_EQ(Utf8FromWide(wide), utf8);
    const std::u16string unpaired = {0xD83D, u'a', 0xDE00, 0xD83D};
    EXPECT_EQ(WideFromUtf8(Utf8FromWide(unpaired)), u"\uFFFDa\uFFFD\uFFFD");

    const std::pair<const char*, std::u16string_view> kBroken[] = {
        {"\x80z", u"\uFFFDz"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},                     // too long a form of NUL
        {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},           // too long a form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF0\x9F\x98", u"\uFFFD"},                       // broken off at the end
        {"\xF0\x9F\xC3\xA4", u"\uFFFD\u00E4"},             // another character begins inside
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    for (const auto& [broken, replaced] : kBroken)
        EXPECT_EQ(WideFromUtf8(broken), replaced) << testing::PrintToString(broken);
}

TEST(Secrets, UrlsShowNone) {
    const std::pair<std::string_view, const char*> kCases[] = {
        {"https://user:secret@host:8443/path?pin=1#x", "https://***@host:8443/path?..."},
        {"http://host/@user:x@y", "http://host/@user:x@y"},
        {"http://[::1]:80/a@b", "http://[::1]:80/a@b"},
        {"http://host/#secret?x", "http://host/"},
        {"http://host/a;jsessionid=1;b=2/%3Bpin%3D3",
         "http://host/a;jsessionid=***;b=2/%3Bpin%3D***"},
        {"http://u@se:cr:et@host/", "http://***@host/"},
        {"http://user:secret@", "http://***@"},
        // A password with characters that should have been escaped.
        {"http://user:sec/ret@host/", "http://***@host/"},
        {"http://user:sec?ret@host/", "http://***@host/"},
        {"http://user:sec#ret@host/", "http://***@host/"},
        {"http://user:sec\\ret@host/", "http://***@host/"},
        // What browsers take for the same URL.
        {" \thttp://user:secret@host/", "http://***@host/"},
        {"HTTP:\\\\user:secret@host/", "HTTP:\\\\***@host/"},
        {"http:\\user:secret@host/", "http:\\***@host/"},
        {"https:///user:secret@host/", "https:///***@host/"},
        {"h\nttp://user:secret@host/", "h\\x0Attp://***@host/"},
        {"//user:secret@host/", "//***@host/"},
        {"user:secret@host/path", "***@host/path"},
        {"about:blank", "about:blank"},
        {"file:///d/http_/me_secret@host/p%3Fpin%3D1", "file:///d/http_/***@host/p%3Fpin%3D***"},
        {"http://host/\r\nSet: \x1B[0m\x7F", "http://host/\\x0D\\x0ASet: \\x1B[0m\\x7F"},
        {{"http://a\0b/", 11}, "http://a\\x00b/"},
    };
    for (const auto& [url, shown] : kCases)
        EXPECT_EQ(UrlForLog(url), shown) << url;
}

TEST(Secrets, AreToldByTheWordsOfAName) {
    for (const char* name : {"otp",          "cvv",
                             "CVV2",         "pw",
                             "pass",         "passphrase",
                             "passcode",     "pushtan",
                             "pushTan",      "iTAN",
                             "mtan",         "smstan",
                             "chip-tan",     "tannummer",
                             "pincode",      "loginpin",
                             "user.pin",     "PIN_1",
                             "apikey",       "api_key",
                             "X-Api-Key",    "signature",
                             "SAMLResponse", "csrf",
                             "_csrfToken",   "empfaengerIban",
                             "newPassWord",  "pass_wd",
                             "o[pin]",       "PHPSESSID",
                             "PHPSessId",    "oauth2"})
        EXPECT_EQ(MaskSecrets(name + std::string("=1")), name + std::string("=***"));
    for (const char* name :
         {"passage",  "passenger", "compass",  "bypass",       "passport", "spinner",
          "shipping", "pine",      "standard", "titan",        "inside",   "side",
          "signal",   "design",    "panel",    "colspan",      "author",   "authorName",
          "taliban",  "cookies2",  "keyboard", "foto_kennung", "mapi_key", ""})
        EXPECT_EQ(MaskSecrets(name + std::string("=1")), name + std::string("=1"));
}

TEST(Secrets, AreMaskedInTexts) {
    const char* const cases[][2] = {
        {"x //u:p:q@r@host:8080?a=b@c y", "x //***@host:8080?a=b@c y"},
        {"https://host/path@x https://h#a@b", "https://host/path@x https://h#a@b"},
        {"a=\"//u:p@h\" //u:p'q@h", "a=\"//***@h\" //***@h"},
        {"//u\tp@h //@h ///u:p@h //", "//u\tp@h //***@h ///***@h //"},
        {"http://h/?user=a&Password=x=y&n=1", "http://h/?user=a&Password=***&n=1"},
        {"Post(userPin=1,2) TAN_1=3", "Post(userPin=*** TAN_1=***"},
        {"a=1;pin=2;3&4;b=5&amp;tan=6 ;", "a=1;pin=***;b=5&amp;tan=*** ;"},
        {"%70in=1 x%5Bpin%5D%3d2%263%26a%3D4", "%70in=*** x%5Bpin%5D%3d***%26a%3D4"},
        {"pin=1%26%20b=2&c=3", "pin=***&c=3"},
        {"u=http%3A%2F%2Fme%3Ap%252Fw%40h%2F%3Fpin%3D1%2526%26a%3D2&b=3",
         "u=http%3A%2F%2F***%40h%2F%3Fpin%3D***%26a%3D2&b=3"},
        {"u=%252F%252Fme%253Ap%2540h%252Fx%253Bpin%253D1%253Bb%253D",
         "u=%252F%252F***%2540h%252Fx%253Bpin%253D***%253Bb%253D"},
        {"//u:p/w?@h //h:80/a@b", "//***@h //h:80/a@b"},
        {"c:\\Sim\\http_\\me_p\\w@h\\a c:\\x@y", "c:\\Sim\\http_\\***@h\\a c:\\x@y"},
        {"PHPSESSID=a&x-auth-token=b&new_pwd=c&=d&pin=",
         "PHPSESSID=***&x-auth-token=***&new_pwd=***&=d&pin=***"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(MaskSecrets(text), masked);
    for (const std::string piece : {"/", "=", "%25", "%", "_/", "//a:b", "pin;", "&"}) {
        std::string text;
        while (text.size() < 1'000'000)
            text += piece;
        EXPECT_EQ(MaskSecrets(text), text) << "long texts in one go";
    }
}

// The rules once more, as regular expressions over short texts.
std::string MaskLiterally(const std::string& text) {
    static const std::regex url(
        "//([^/?#\"\\s]*@|[^/?#\"\\s:]*:(?![0-9]*([/?#\"\\s]|$))[^\"\\s]*@)");
    static const std::regex field("(^|[^a-z0-9])([a-z0-9]*(?:auth|token)[a-z0-9]*|"
                                  "(?:[a-z0-9]*[0-9])?[xu]?(?:pin|tan|sid)(?:[0-9][a-z0-9]*)?)="
                                  "[^&;\\s]*([&;](?![a-z0-9]*=)[^&;\\s]*)*");
    return std::regex_replace(std::regex_replace(text, url, "//***@"), field, "$1$2=***");
}

TEST(Secrets, AreMaskedAsTheLiteralRulesHaveIt) {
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

int AskForButton(const std::string& typed, std::ostream& output, const CString& text, UINT type) {
    std::istringstream input(typed);
    return AskOnTerminal(
        [&](std::string& line) { return static_cast<bool>(std::getline(input, line)); }, output,
        text, type);
}

TEST(TerminalPrompt, TakesTheButtonOrTheHarmlessOne) {
    const std::tuple<const char*, UINT, int> kCases[] = {
        {"Yes\n", MB_YESNO, IDYES},
        {"  n\n", MB_YESNO, IDNO},
        {"what\ny", MB_YESNO | MB_DEFBUTTON2, IDYES}, // it asks again
        {"a\nb\nd\ny\n", MB_YESNO, IDNO},             // but not for ever
        {"\n", MB_YESNOCANCEL, IDNO},
        {"", MB_OKCANCEL, IDCANCEL},
    };
    for (const auto& [lines, type, answer] : kCases) {
        std::ostringstream output;
        EXPECT_EQ(AskForButton(lines, output, "Go on?", type), answer) << lines;
    }
}

// The further lines of a question may show what belongs in no log.
TEST(Prompt, WithNobodyThereTheLogTellsTheFirstLineOnly) {
    static std::string reported;
    const auto before = SetDiagnosticSink(
        [](Severity, const char*, unsigned, const CString& strText) { reported = strText.View(); });
    const int input = ::dup(STDIN_FILENO);
    ::close(STDIN_FILENO);
    EXPECT_EQ(AfxMessageBox("No rule found:\n\nPostData=secret", MB_YESNOCANCEL), IDNO);
    ::dup2(input, STDIN_FILENO);
    ::close(input);
    SetDiagnosticSink(before);
    EXPECT_EQ(reported, "Nobody to ask; answered No to: No rule found:");
}

TEST(TerminalPrompt, CannotBeSteeredByTheText) {
    std::ostringstream output;
    AskForButton("o\n", output, "f\xFCr\x1B[2J\x9D\nzwei", MB_OK);
    EXPECT_EQ(output.str(), "f\xC3\xBCr\xEF\xBF\xBD[2J\xEF\xBF\xBD\nzwei\n[O]K > ");
}

} // namespace
