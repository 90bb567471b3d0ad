// What is asked for, and what is read of the reply.
#include <memory>

#include <gmock/gmock.h>
#include <zlib.h>

#include "platform/internet/InternetClient.h"
#include "support/RawServer.h"
#include "support/ScopedVariable.h"
#include "support/TemporaryHome.h"
#include "support/TestServer.h"

namespace platform_test {
namespace {

using namespace test_support;
using testing::HasSubstr;
using testing::Pair;

constexpr const char* kOk = "HTTP/1.1 200 OK\r\n";

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; ++at)
        bytes[at] = static_cast<char>(at * 7 + at / 1021);
    return bytes;
}

std::string Gzip(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

TEST(Request, BodiesOfAnySizeArriveWhole) {
    TestServer server;
    const InternetHandle session = OpenSession();
    for (const std::size_t size : {0u, 1u, 1023u, 1024u, 65'536u, 5'000'000u}) {
        server.Set("/", Bytes("application/octet-stream", Pattern(size)));
        const InternetHandle request = OpenUrl(session, server.Url("/"));
        ASSERT_TRUE(request);
        EXPECT_EQ(200, StatusOf(request));
        EXPECT_EQ(size, LengthOf(request));
        const Body body = ReadAll(request);
        EXPECT_EQ(ERROR_SUCCESS, body.error);
        EXPECT_TRUE(Pattern(size) == body.bytes) << size;
        EXPECT_EQ("", ReadAll(request).bytes); // the end stays the end
    }
}

TEST(Request, TheFieldsOfTheRequest) {
    TestServer server;
    const InternetHandle session = OpenSession();
    const std::string text = ReadAll(OpenUrl(session, server.Url("/echo?a=1 2#part"))).bytes;
    for (const char* line :
         {"GET /echo?a=1%202\n", "User-Agent: Test Agent/1.0\n", "Cache-Control: no-cache\n",
          "Pragma: no-cache\n", "Accept-Encoding: identity\n"})
        EXPECT_THAT(text, HasSubstr(line));
}

TEST(Request, LengthsThatAreNotThoseOfTheBytesAreUnknown) {
    const std::string text = Pattern(300'000);
    const std::string packed = Gzip(text);
    const std::string half = Gzip(text.substr(0, 1000));
    const std::string members = half + Gzip(text.substr(1000)) + std::string(3, '\0');
    const auto coded = [](const std::string& coding, const std::string& bytes) {
        return kOk + ("Content-Encoding: " + coding + "\r\nContent-Length: ") +
               std::to_string(bytes.size()) + "\r\n\r\n" + bytes;
    };
    const struct {
        const char* path;
        std::string reply;
        std::string body;
        DWORD error;
    } cases[] = {
        {"/chunked",
         kOk + std::string("Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n1\r\nd\r\n0\r\n\r\n"),
         "abcd", 0},
        {"/until-end", kOk + std::string("\r\nabcd"), "abcd", 0},
        {"/beyond", kOk + std::string("Content-Length: 5000000000\r\n\r\nab"), "ab",
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"/bad-chunk", kOk + std::string("Transfer-Encoding: chunked\r\n\r\n-1\r\n"), "",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"/gzip", coded("gzip", packed), text, 0},
        {"/members", coded("X-GZip", members), text, 0},
    };
    RawServer server;
    const InternetHandle session = OpenSession();
    for (const auto& one : cases) {
        server.Set(one.path, one.reply);
        const InternetHandle request = OpenUrl(session, server.Url(one.path));
        ASSERT_TRUE(request) << one.path << LastResponseText();
        EXPECT_EQ(std::nullopt, LengthOf(request)) << one.path;
        const Body body = ReadAll(request);
        EXPECT_EQ(one.error, body.error) << one.path;
        EXPECT_TRUE(one.body.starts_with(body.bytes)) << one.path;
        EXPECT_TRUE(one.error != 0 || one.body.size() == body.bytes.size()) << one.path;
    }
}

TEST(Request, RedirectsAreFollowedToHttpOnlyAndNotForEver) {
    TestServer server;
    TestServer other;
    other.Set("/end", Html("arrived"));
    server.Set("/start", Redirect(302, "/set-cookie?a=b"));
    server.Set("/set-cookie", [&] {
        Answer answer = Redirect(307, other.Url("/end"));
        answer.headers.emplace_back("Set-Cookie", "a=b");
        return answer;
    }());
    server.Set("/loop", Redirect(301, "/loop"));
    server.Set("/file", Redirect(302, "file:///etc/passwd"));
    server.Set("/bad", Redirect(302, "http://[::1"));
    server.Set("/gone", Redirect(302, ""));
    const InternetHandle session = OpenSession();
    const InternetHandle request = OpenUrl(session, server.Url("/start"));
    ASSERT_TRUE(request) << LastResponseText();
    EXPECT_EQ(200, StatusOf(request));
    EXPECT_EQ("arrived", ReadAll(request).bytes);
    EXPECT_THAT(ReadAll(OpenUrl(session, server.Url("/echo"))).bytes, HasSubstr("Cookie: a=b\n"));
    EXPECT_THAT(ReadAll(OpenUrl(OpenSession(), server.Url("/echo"))).bytes,
                Not(HasSubstr("Cookie: ")));
    EXPECT_EQ(302, StatusOf(OpenUrl(session, server.Url("/gone"))));

    EXPECT_THAT(FailureOfUrl(server.Url("/loop")),
                Pair(ERROR_HTTP_REDIRECT_FAILED, "more than 20 redirects"));
    EXPECT_EQ(21u, server.Requests("/loop").size());
    EXPECT_EQ(ERROR_HTTP_REDIRECT_FAILED, FailureOfUrl(server.Url("/file")).first);
    EXPECT_EQ(ERROR_HTTP_INVALID_SERVER_RESPONSE, FailureOfUrl(server.Url("/bad")).first);
}

TEST(Request, WhatCannotBeAskedForOrReachedFails) {
    int port = 0;
    {
        const TestServer gone;
        port = gone.Port();
    }
    EXPECT_THAT(FailureOfUrl("http://127.0.0.1:" + std::to_string(port) + "/"),
                Pair(ERROR_INTERNET_CANNOT_CONNECT, "connection refused"));
    EXPECT_THAT(
        FailureOfUrl("http://me:secret@no-such-host.invalid/?pin=1"),
        Pair(ERROR_INTERNET_NAME_NOT_RESOLVED, "host name not found: no-such-host.invalid"));
    for (const char* url : {"", "/path", "http:8080", "http:///path", "http://a b/",
                            "http://h:99999/", "http://h/\r\nX: y"})
        EXPECT_EQ(ERROR_INTERNET_INVALID_URL, FailureOfUrl(url).first) << url;
    for (const char* url : {"ftp://127.0.0.1/", "file:///etc/passwd", "about:blank", "httpx://h/"})
        EXPECT_EQ(ERROR_INTERNET_UNRECOGNIZED_SCHEME, FailureOfUrl(url).first) << url;
}

TEST(Request, HandlesAreClosedOnceAndAreWhatTheyAre) {
    TestServer server;
    char buffer[4];
    DWORD count = 0;
    InternetHandle session = OpenSession();
    InternetHandle request = OpenUrl(session, server.Url("/echo"));
    DWORD length = 3; // no room for the NUL
    EXPECT_FALSE(HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(4u, length);
    EXPECT_FALSE(InternetReadFile(session.Get(), buffer, 4, &count));
    EXPECT_EQ(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, GetLastError());
    EXPECT_FALSE(OpenUrl(request, server.Url("/echo")));

    const HINTERNET closed = request.Release();
    EXPECT_TRUE(InternetCloseHandle(closed));
    for (HINTERNET none : {closed, HINTERNET{}, static_cast<HINTERNET>(buffer)}) {
        EXPECT_FALSE(InternetCloseHandle(none));
        EXPECT_FALSE(InternetReadFile(none, buffer, 4, &count));
        EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    }
    request = OpenUrl(session, server.Url("/echo"));
    EXPECT_TRUE(InternetCloseHandle(session.Release()));
    EXPECT_TRUE(InternetCloseHandle(request.Release()));
}

} // namespace
} // namespace platform_test
