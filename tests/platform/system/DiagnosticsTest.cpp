#include <platform/Diagnostics.h>

#include <gtest/gtest.h>

namespace {

using platform::UrlForLog;

TEST(UrlForLog, ShowsNoSecrets) {
    const struct {
        const char* url;
        const char* shown;
    } kCases[] = {
        {"http://host/path", "http://host/path"},
        {"https://user:secret@host:8443/path?pin=1#x", "https://host:8443/path?..."},
        {"http://host/@user:x@y", "http://host/@user:x@y"},
        {"http://host:80/a@b", "http://host:80/a@b"},
        {"http://[::1]:80/a@b", "http://[::1]:80/a@b"},
        {"http://host?q=secret", "http://host?..."},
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
        {"http:user:secret@host/", "http:host/"},
        {"HTTP:\\\\user:secret@host/", "HTTP:\\\\host/"},
        {"https:///user:secret@host/", "https:///host/"},
        {"h\nttp://user:secret@host/", "h\\x0Attp://host/"},
        {"//user:secret@host/", "//host/"},
        {"user:secret@host/path", "host/path"},
        {"file:///home/a@b", "file:///home/a@b"},
        {"about:blank", "about:blank"},
        {"", ""},
        {"http://host/\r\nSet: \x1B[0m\x7F", "http://host/\\x0D\\x0ASet: \\x1B[0m\\x7F"},
    };
    for (const auto& [url, shown] : kCases)
        EXPECT_EQ(UrlForLog(url), shown) << url;
    EXPECT_EQ(UrlForLog(std::string_view("http://a\0b/", 11)), "http://a\\x00b/");
}

} // namespace
