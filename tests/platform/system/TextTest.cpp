// Texts between code pages, for the log and on the terminal.
#include <platform/CodePage.h>
#include <platform/Diagnostics.h>
#include <platform/Prompt.h>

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

TEST(UrlForLog, ShowsNoSecrets) {
    const std::pair<std::string_view, const char*> kCases[] = {
        {"https://user:secret@host:8443/path?pin=1#x", "https://host:8443/path?..."},
        {"http://host/@user:x@y", "http://host/@user:x@y"},
        {"http://[::1]:80/a@b", "http://[::1]:80/a@b"},
        {"http://host/#secret?x", "http://host/"},
        {"http://u@se:cr:et@host/", "http://host/"},
        {"http://user:secret@", "http://"},
        // A password with characters that should have been escaped.
        {"http://user:sec/ret@host/", "http://..."},
        {"http://user:sec?ret@host/", "http://..."},
        {"http://user:sec#ret@host/", "http://..."},
        {"http://user:sec\\ret@host/", "http://host/"},
        // What browsers take for the same URL.
        {" \thttp://user:secret@host/", "http://host/"},
        {"HTTP:\\\\user:secret@host/", "HTTP:\\\\host/"},
        {"https:///user:secret@host/", "https:///host/"},
        {"h\nttp://user:secret@host/", "h\\x0Attp://host/"},
        {"//user:secret@host/", "//host/"},
        {"user:secret@host/path", "host/path"},
        {"about:blank", "about:blank"},
        {"http://host/\r\nSet: \x1B[0m\x7F", "http://host/\\x0D\\x0ASet: \\x1B[0m\\x7F"},
        {{"http://a\0b/", 11}, "http://a\\x00b/"},
    };
    for (const auto& [url, shown] : kCases)
        EXPECT_EQ(UrlForLog(url), shown) << url;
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
