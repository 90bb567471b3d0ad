// Connecting: configuration, the choice of the back-end, traces, failures, copies.

#include <utility>

#include <platform/Exceptions.h>
#include <platform/LastError.h>

#include "getter/GetterTest.h"
#include "support/ScriptedBrowser.h"
#include "support/TestWindow.h"

using namespace test_support;

namespace {

class ConnectTest : public GetterTest {
protected:
    // The pause that the getter makes before its second POST.
    DWORD SecurityWaitOf(EZrAbAppGroup group) {
        CZrHbUHttpGet getter(group);
        Connect(getter);
        getter.Open("http://h/", strErr, "a", nullptr, FALSE);
        return MillisecondsFor([&] { getter.Open("http://h/", strErr, "a", nullptr, FALSE); });
    }
};

} // namespace

TEST_F(ConnectTest, TheSecurityWaitComesFromTheGroupsFiles) {
    const EZrAbAppGroup noGroup = static_cast<EZrAbAppGroup>(0);
    EXPECT_EQ(SecurityWaitOf(noGroup), 1000u);
    EXPECT_EQ(SecurityWaitOf(eAppGroup_2), 1000u);
    home.WriteFile("settings/other", "");
    home.WriteFile("data/group2/module2/HttpGet.ini", "[timeout]\nopentimeout=500\n");
    EXPECT_EQ(SecurityWaitOf(eAppGroup_2), 500u);
    EXPECT_EQ(SecurityWaitOf(eAppGroup_1), 1000u);
    home.WriteFile("settings/ZrHbHttpGet.cci", "[Timeout]\r\nOpenTimeout = 250ms\r\n");
    EXPECT_EQ(SecurityWaitOf(eAppGroup_2), 250u);
    EXPECT_EQ(SecurityWaitOf(eAppGroup_3), 250u);
    home.WriteFile("settings/ZrHbHttpGet.cci", std::string("\0\xFF[Timeout\n=\n[Timeout]junk", 26));
    EXPECT_EQ(SecurityWaitOf(eAppGroup_2), 1000u);
}

TEST_F(ConnectTest, ChoosesTheBackEndByVariantSystemAndFlags) {
    using enum BackendKind;
    struct Case {
        bool isLegacy;
        CZrHbUHttpGet::EZrHbInterfaceVariant variant;
        const char* serverUrl;
        int inProcess;
        BackendKind kind;
    };
    const auto visible = CZrHbUHttpGet::eVisible;
    const Case cases[] = {
        {false, CZrHbUHttpGet::eInvisible, "https://h/", 1, controlHosting},
        {true, CZrHbUHttpGet::eInvisible, "", 0, controlHosting},
        {true, visible, "https://h/", 0, outOfProcess},
        {true, visible, "https://h/", 2, inProcess},
        {false, visible, "", 0, inProcess},
        {false, visible, "https://h/", 1, inProcess},
        {false, visible, "https://h/", 2, outOfProcess}, // no wrapper: not protected
    };
    CZrHbUHttpGet getter(eAppGroup_2);
    for (const Case& c : cases) {
        const ScopedVariable system("ZRHTTP_LEGACY_SYSTEM", c.isLegacy ? "1" : nullptr);
        EXPECT_EQ(Connect(getter, c.serverUrl, c.inProcess, c.variant), 0u);
        EXPECT_EQ(script.kinds.back(), c.kind) << c.serverUrl << c.inProcess << c.isLegacy;
    }
    EXPECT_EQ(getter.ConnectRefact(nullptr, strErr, visible,
                                   CZrHbUHttpGet::eConnectWith_InternetExplorer, 0, "",
                                   "https://h/", 1, 0),
              0u);
    EXPECT_EQ(script.kinds.back(), inProcess);
}

TEST_F(ConnectTest, TracesTheChoiceAndBothEndsOfAConnect) {
    CZrHbUHttpGet getter(eAppGroup_1);
    strErr = "before";
    EXPECT_EQ(Connect(getter, "https://user:geheim@bank.test/"), 0u);
    const std::vector<std::string> expected = {
        "Connect(0, \"before\", 1, 2, 7, \"trace\") started",
        "CZrHbUHttpGet::ConnectRefact() : OS is Windows Vista or higher",
        "Parsed server url for new browser object instantiation \"ConnectV3()\" (Windows Vista "
        "Support) is : https://***@bank.test/",
        "Exception thrown within method MAPI_IEIsProtectedModeURL",
        "CZrHbUHttpGet::ConnectRefact() : Internet Explorer does not work in protected mode",
        "Connect(0, \"\", 1, 2, 7, \"trace\") returns 0",
    };
    EXPECT_EQ(LogTexts(), expected);
    const std::string log = home.ReadFile("log/zrhttpbase3.log").value_or("");
    EXPECT_NE(log.find("ZrHbUHttpGet_Connect.cpp:"), std::string::npos);
}

TEST_F(ConnectTest, FailuresOfTheBackEnd) {
    CZrHbUHttpGet getter(eAppGroup_2);
    script.connectResult = 23;
    EXPECT_EQ(Connect(getter), 20u);
    EXPECT_EQ(strErr, "Internal error: Connecting browser instance failed");
    EXPECT_TRUE(getter.IsConnected());
    EXPECT_EQ(LogTexts().back(), "Connect(0, \"Internal error: Connecting browser instance "
                                 "failed\", 1, 2, 7, \"trace\") returns 20 (error)");
    script.isFactoryEmpty = true;
    EXPECT_EQ(Connect(getter), 20u);
    EXPECT_EQ(strErr, "Internal error: No valid browser instance");
    EXPECT_FALSE(getter.IsConnected());
    EXPECT_EQ(LogTexts().back(), "Internal error: No valid browser instance");
}

TEST_F(ConnectTest, EveryKindOfExceptionBecomesATextAndARecord) {
    const std::pair<std::function<void()>, const char*> kinds[] = {
        {[] { AfxThrowOleException(E_FAIL); }, "an COleException! ("},
        {[] { throw std::make_unique<COleException>(E_FAIL).release(); },
         "an COleException! (Unknown Error: COleException occured but no error message available! "
         "(m_sc=0x80004005))"},
        {[] { AfxThrowOleDispatchException("beschrieben"); },
         "an COleDispatchException! (beschrieben)"},
        {[] { throw std::make_unique<CFileException>(5u, "").release(); },
         "an CException! (Unknown Error: CException occured but no error message available!)"},
        {[] {
             throw std::make_unique<CFileException>(5u, CString(std::string(3000, 'x'))).release();
         },
         "an CException! (xxxx"},
        {[] { throw std::runtime_error("what"); }, "an 'exception'! (what)"},
        {[] { SetLastError(126), throw 1; },
         "an Exception(...)! (Exception / System error \"Module Not Found\" : Probably some DLL "
         "cannot be found.\n)"},
        {[] { SetLastError(5), throw 1; }, "an Exception(...)! (Unknown Exception 0x00000005\n)"},
    };
    CZrHbUHttpGet getter(eAppGroup_2);
    for (const auto& [action, text] : kinds) {
        script.onConnect = action;
        EXPECT_EQ(Connect(getter), 23u);
        const CString start = "Connect (to Internet Explorer) failed because of " + CString(text);
        EXPECT_EQ(strErr.Left(start.GetLength()), start);
        EXPECT_LE(strErr.GetLength(), start.GetLength() + 2000);
        EXPECT_TRUE(getter.IsConnected());
        const auto log = LogTexts();
        EXPECT_NE(log.end()[-2].find("CZrHbUHttpGet::Connect() / Unexpected EXCEPTION! : Connect"),
                  std::string::npos);
        EXPECT_NE(log.back().find("returns 23 (error)"), std::string::npos);
    }
}

TEST_F(ConnectTest, AnotherConnectEndsTheOneBeforeAndKeepsItsGeneration) {
    CZrHbUHttpGet getter(eAppGroup_2);
    getter.Connect(nullptr, strErr, CZrHbUHttpGet::eVisible,
                   CZrHbUHttpGet::eConnectWith_InternetExplorer, 0, "");
    getter.ConnectV2(nullptr, strErr, CZrHbUHttpGet::eVisible,
                     CZrHbUHttpGet::eConnectWith_InternetExplorer, 0, "");
    getter.Disconnect(10000);
    EXPECT_FALSE(getter.IsConnected());
    getter.Connect(nullptr, strErr, CZrHbUHttpGet::eVisible,
                   CZrHbUHttpGet::eConnectWith_InternetExplorer, 0, "");
    EXPECT_EQ(script.versions, (std::vector<DWORD>{0, 2, 2}));
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"Connect", "Close", "Close", "Disconnect", "~", "Connect",
                                        "Close", "Disconnect", "~", "Connect"}));
}

TEST_F(ConnectTest, ForwardsToTheBrowserAndItsWindow) {
    CZrHbUHttpGet getter(eAppGroup_2);
    EXPECT_EQ(getter.Get_IWebBrowser2_ptr(strErr), nullptr);
    EXPECT_EQ(strErr, "Get_IWebBrowser2_ptr failed because: not connected.");
    EXPECT_EQ(getter.GetWindow(), nullptr);
    EXPECT_EQ(getter.IsConnectedWith(), 2);

    const auto browser = MakeObject<ScriptedBrowser>();
    script.browser = browser.Get();
    Connect(getter);
    EXPECT_EQ(getter.Get_IWebBrowser2_ptr(), browser.Get());
    EXPECT_EQ(getter.GetWindow(), nullptr);
    browser->window = 12345;
    EXPECT_EQ(getter.GetWindow(), nullptr) << "a handle that is no window";
    const TestWindow window;
    browser->window = window.Number();
    EXPECT_EQ(getter.GetWindow(), window);
    browser->failing = {"get_HWND"};
    EXPECT_EQ(getter.GetWindow(), nullptr);
    getter.PutVisible(5);
    getter.KeepThisFrameOpen();
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"Connect", "PutVisible 5", "KeepThisFrameOpen"}));
}

TEST_F(ConnectTest, ACopyHasEverythingButTheBrowser) {
    CZrHbUHttpGet getter(eAppGroup_2);
    getter.SetSecurityTimeout(300);
    Connect(getter);
    getter.Open("http://h/", strErr, "first post", nullptr, FALSE);
    CZrHbUHttpGet copy(getter);
    CZrHbUHttpGet assigned(eAppGroup_1);
    Connect(assigned);
    assigned = getter;
    getter = std::as_const(getter); // itself
    EXPECT_TRUE(getter.IsConnected());
    for (CZrHbUHttpGet* other : {&copy, &assigned}) {
        EXPECT_FALSE(other->IsConnected());
        EXPECT_EQ(Connect(*other), 0u);
        EXPECT_EQ(script.versions.back(), 2u);
        EXPECT_EQ(MillisecondsFor([&] { other->Open("http://h/", strErr, "p", nullptr, FALSE); }),
                  300u);
    }
}

TEST_F(ConnectTest, WithoutAStateObjectEveryCallAnswersAndDoesNothing) {
    GetterWithoutState getter;
    const GetterWithoutState other;
    CZrHbUHttpGet assigned(other);
    assigned = other;
    CString page = "old";
    CStringArray pages;
    DWORD nLength = 0;
    strErr = "old";
    EXPECT_EQ(Connect(getter), 20u);
    EXPECT_EQ(getter.Open("http://h/", strErr, FALSE), 21u);
    EXPECT_EQ(getter.TestRead(page, strErr, nLength, strUrl, 0, FALSE), 25u);
    EXPECT_EQ(getter.BusyRead(page, strErr, 0, FALSE, nullptr, nullptr), 28u);
    EXPECT_EQ(getter.TestReadSave("/tmp/none", strErr, nLength, 0, FALSE), 28u);
    EXPECT_EQ(getter.BusyReadSave("/tmp/none", strErr, 0, FALSE, nullptr, nullptr), 28u);
    EXPECT_EQ(getter.OpenInNewWindow("http://h/", strErr), 28u);
    EXPECT_EQ(getter.Get_IWebBrowser2_ptr(strErr), nullptr);
    EXPECT_EQ(strErr, "old");
    EXPECT_EQ(page, "old");
    EXPECT_FALSE(getter.IsConnected());
    EXPECT_EQ(getter.IsConnectedWith(), 2);
    EXPECT_EQ(getter.GetLastMaxIdleTimeEncountered().GetTotalSeconds(), 0);
    getter.SetSecurityTimeout(1);
    getter.DoNextOpenForSpecialContentType("a/b");
    getter.Close();
    getter.Disconnect(1);
    EXPECT_EQ(getter.BusyRead(pages, strErr, pages, 0, FALSE, 0, nullptr, nullptr), 28u);
}
