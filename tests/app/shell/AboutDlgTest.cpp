// The About dialog on the headless display: the version line and the date over the
// template's placeholders, the link showing the web address and opening it when clicked,
// and Escape closing it.
#include "app/shell/AboutDlg.h"

#include "ShellFixture.h"
#include "app/res/resource.h"
#include "platform/user32/HeadlessDisplay.h"
#include "tests/support/StandIn.h"
#include "tests/support/TestSupport.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using shell_test::ClickControl;
using shell_test::FindDialog;
using shell_test::ScriptedSteps;
using testing_support::Recording;

const char kCaption[] = "关于Quillon";

std::string ItemText(HWND dialog, int id)
{
    char text[256] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TEST(AboutDialog, ShowsTheVersionTheDateAndTheLinkThatOpens)
{
    InitCommonControls();
    CWinApp app{"Quillon"};
    testing_support::TempDir opener;
    testing_support::WriteRecordingProgram(opener.File("xdg-open"), opener.File("opened"));
    testing_support::ScopedVariable path("PATH", (opener.Path() + ":" + getenv("PATH")).c_str());
    ScriptedSteps steps;
    std::string version, date, link;
    steps.AddWaiting([&] {
        HWND about = FindDialog(kCaption);
        if (about == nullptr)
            return false;
        version = ItemText(about, IDC_VERSION);
        date = ItemText(about, IDC_DATE);
        link = ItemText(about, IDC_LINK);
        ClickControl(about, IDC_LINK);
        return true;
    });
    Recording opened;
    steps.AddWaiting(
        [&] { return testing_support::ReadRecording(opener.File("opened"), &opened); });
    steps.Add([] { headless::PressKey(VK_ESCAPE); });
    CAboutDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(version, "Quillon 1.0.1");
    EXPECT_EQ(date, "October 7, 2005");
    EXPECT_STREQ(CAboutDlg::WebAddress(), QUILLON_WEB_ADDRESS_EXPECTED);
    EXPECT_EQ(link, CAboutDlg::WebAddress());
    EXPECT_EQ(dialog.m_link.GetLinkAddress(), CAboutDlg::WebAddress());
    EXPECT_EQ(opened.arguments, std::vector<std::string>{CAboutDlg::WebAddress()});
}

}  // namespace
