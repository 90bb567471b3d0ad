// What goes out: POST bytes, header block, cookies, credentials; and what does not go along when
// the server sends the request elsewhere.
#include <gtest/gtest.h>

#include "platform/browser/TestBrowser.h"
#include "support/RawServer.h"
#include "support/TestServer.h"

namespace platform_test {
namespace {

using namespace test_support;

class Request : public testing::Test {
protected:
    ReceivedRequest Last(const TestServer& server, const std::string& path) {
        const auto requests = server.Requests(path);
        EXPECT_FALSE(requests.empty()) << path;
        return requests.empty() ? ReceivedRequest{} : requests.back();
    }

    TestServer m_server;
    TestServer m_other; // another origin
    TestBrowser m_browser;
};

TEST_F(Request, PostBytesGoOutAsGiven) {
    const std::string body = std::string("a=\0\x01\xFF\r\n&b=", 10) + std::string(3'000'000, 'p');
    m_browser.Load(m_server.Url("/echo"), body,
                   "Content-Type: text/x\r\nContent-Length: 3000010\r\n");
    const ReceivedRequest request = Last(m_server, "/echo");
    EXPECT_EQ("POST", request.method);
    EXPECT_TRUE(body == request.body);
    EXPECT_EQ("text/x", request.Header("Content-Type"));
    EXPECT_EQ("3000010", request.Header("Content-Length"));
    EXPECT_EQ("(none)", request.Header("Expect"));
}

TEST_F(Request, TheHeaderBlockGoesOutAsGiven) {
    RawServer server;
    server.Set("/", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    const std::string block = "Content-Type: text/x-own;  a=1\r\nX-Same: 1\r\nX-Same: 2\r\n"
                              "X-Empty:\r\nX-Latin: \xFC\x80\r\n";
    m_browser.Load(server.Url("/"), "data", block);
    const std::string request = server.Requests().at(0);
    EXPECT_TRUE(request.starts_with("POST / HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\n" + block)) << request;
    EXPECT_NE(std::string::npos,
              request.find("User-Agent: Mozilla/5.0 (compatible; ZrHttpBase3 builtin)\r\n"));
    EXPECT_EQ(std::string::npos, request.find("Expect")) << request;
}

// On a kept connection that breaks off, the data would be sent twice.
TEST_F(Request, PostDataGoesOverAConnectionOfItsOwn) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    RawServer server;
    const auto gate = std::make_shared<Gate>();
    server.Set("/kept", reply, gate); // reads no further request
    server.Set("/post", reply);
    TestBrowser browser;
    browser.Load(server.Url("/kept"));
    browser.Load(server.Url("/post"), "a=1", "Content-Type: text/plain\r\n");
    EXPECT_EQ("ok", browser.Source());
    gate->Open();
}

TEST_F(Request, UrlsAreCompletedAndEscaped) {
    const std::string host = "127.0.0.1:" + std::to_string(m_server.Port());
    const auto load = [&](const std::u16string& url) {
        EXPECT_EQ(S_OK, m_browser.Navigate(url)) << m_browser.Status();
        m_browser.WaitUntilDone();
        return m_server.Requests().back().target;
    };
    const std::u16string wide(host.begin(), host.end());
    EXPECT_EQ("/a%20b/%C3%BC?%E2%82%AC", load(u" " + wide + u"/a b/\u00FC?\u20AC "));
    EXPECT_EQ("http://" + host + "/a%20b/%C3%BC?%E2%82%AC", m_browser.Location());
    EXPECT_EQ("/b", load(u"HTTP://" + wide + u"/a/../b"));
    EXPECT_EQ("/", load(u"http:\\\\" + wide));
}

TEST_F(Request, RedirectsThatBecomeGet) {
    for (const int status : {301, 302, 303}) {
        for (TestServer* target : {&m_server, &m_other}) {
            m_server.Set("/from", Redirect(status, target->Url("/echo")));
            m_browser.Load(m_server.Url("/from#part"), "secret=1",
                           "Content-Type: text/plain\r\nX-Own: 1\r\nAuthorization: own\r\n");
            const ReceivedRequest request = Last(*target, "/echo");
            EXPECT_EQ("GET", request.method) << status;
            EXPECT_EQ("", request.body);
            EXPECT_EQ("(none)", request.Header("X-Own"));
            EXPECT_EQ("(none)", request.Header("Content-Type"));
            EXPECT_EQ("(none)", request.Header("Authorization"));
            EXPECT_EQ(target->Url("/echo#part"), m_browser.Location());
        }
    }
}

TEST_F(Request, RedirectsThatRepeatTheBody) {
    for (const int status : {307, 308}) {
        m_server.Set("/from", Redirect(status, "echo"));
        m_browser.Load(m_server.Url("/from"), "secret=1", "content-type: text/x\r\nX-Own: 1\r\n");
        const ReceivedRequest request = Last(m_server, "/echo");
        EXPECT_EQ("POST", request.method) << status;
        EXPECT_EQ("secret=1", request.body);
        EXPECT_EQ("text/x", request.Header("Content-Type"));
        EXPECT_EQ("(none)", request.Header("X-Own"));

        m_server.Set("/from", Redirect(status, m_other.Url("/echo")));
        m_browser.Load(m_server.Url("/from"), "secret=1", "Content-Type: text/x\r\n");
        EXPECT_FALSE(m_browser.HasDocument());
        EXPECT_EQ("the server redirects the post data to another origin", m_browser.Status());
        m_browser.Load(m_server.Url("/from")); // nothing to give away
        EXPECT_EQ("GET", Last(m_other, "/echo").method);
    }
    EXPECT_EQ(2u, m_other.Requests().size());
}

TEST_F(Request, RedirectsThatLeadNowhere) {
    m_server.Set("/loop", Redirect(302, "/loop"));
    m_server.Set("/file", Redirect(302, "file:///etc/hostname"));
    m_server.Set("/malformed", Redirect(302, "http://:x:/"));
    m_browser.Load(m_server.Url("/loop"));
    EXPECT_EQ("more than 20 redirects", m_browser.Status());
    EXPECT_EQ(21u, m_server.Requests("/loop").size());
    m_browser.Load(m_server.Url("/file"));
    EXPECT_EQ("the server redirects to a URL that is neither http nor https", m_browser.Status());
    m_browser.Load(m_server.Url("/malformed"));
    EXPECT_EQ("the server redirects to a malformed URL", m_browser.Status());
    EXPECT_FALSE(m_browser.HasDocument());
}

TEST_F(Request, ARedirectWithoutEndOfItsBodyIsFollowedAllTheSame) {
    const auto gate = std::make_shared<Gate>();
    Answer answer = Redirect(302, "/echo");
    answer.pieces = {"moved", "..."};
    answer.pieceGate = gate;
    m_server.Set("/from", answer);
    m_browser.Load(m_server.Url("/from"));
    EXPECT_EQ(m_server.Url("/echo"), m_browser.Location());
    gate->Open();
}

TEST_F(Request, CredentialsStayWithTheirOrigin) {
    const std::string withUser =
        "http://me%40home:ge%3Aheim@127.0.0.1:" + std::to_string(m_server.Port());
    m_server.Set("/same", Redirect(302, "/echo"));
    m_server.Set("/away", Redirect(302, m_other.Url("/echo")));
    m_server.Set("/frames", Html("<iframe src='" + m_other.Url("/frame") + "'></iframe>"));
    m_browser.Load(withUser + "/same");
    EXPECT_EQ("Basic bWVAaG9tZTpnZTpoZWlt", Last(m_server, "/echo").Header("Authorization"));
    EXPECT_EQ(m_server.Url("/echo"), m_browser.Location());
    m_browser.Load(withUser + "/away");
    EXPECT_EQ("(none)", Last(m_other, "/echo").Header("Authorization"));
    m_browser.Load(withUser + "/frames");
    EXPECT_EQ("(none)", Last(m_other, "/frame").Header("Authorization"));
    m_browser.Load(m_server.Url("/echo"));
    EXPECT_EQ("(none)", Last(m_server, "/echo").Header("Authorization"));
}

} // namespace
} // namespace platform_test
