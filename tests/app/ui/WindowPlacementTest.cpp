// The window placement in the registry: what LoadWindowPlacement does with each stored
// combination (a stored 0 counts as not stored, so a window saved at x = 0 comes back
// where centring put it; negative coordinates survive as REG_DWORD), what
// SaveWindowPlacement writes for each flag, and that it writes nothing for a minimised
// window.
#include "tests/app/ui/ToolkitFixture.h"

#include "app/core/RegistryKey.h"
#include "app/ui/WindowPlacement.h"

#include <optional>

namespace {

using namespace toolkit_test;

constexpr char kKeyFormat[] = "Software\\%s\\%s\\Init";
constexpr char kKeyPath[] = "Software\\Halvorsk\\Quillon\\Init";

using Stored = std::optional<LONG>;

struct Placement {
    Stored horizPos, vertPos, horizSize, vertSize;
};

void Store(const Placement& p)
{
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "%s", kKeyPath), ERROR_SUCCESS);
    auto put = [&](const char* name, Stored value) {
        if (value)
            key.WriteDword(name, static_cast<DWORD>(*value));
    };
    put("HorizPos", p.horizPos);
    put("VertPos", p.vertPos);
    put("HorizSize", p.horizSize);
    put("VertSize", p.vertSize);
    key.Close();
}

Stored Read(const char* name)
{
    RegistryKey key;
    key.Open(HKEY_CURRENT_USER, "%s", kKeyPath);
    DWORD value = 0;

    DWORD type = 0, size = sizeof value;
    LONG result =
        ::RegQueryValueExA(key.Key(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    key.Close();
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
    return static_cast<LONG>(value);
}

CRect WindowRectOf(CWnd& wnd)
{
    CRect r;
    wnd.GetWindowRect(&r);
    return r;
}

class Placements : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        Open(dialog, IDD_TOOLKIT);
        dialog.CenterWindow();
        centred = WindowRectOf(dialog);
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        ToolkitTest::TearDown();
    }

    CTestDialog dialog{IDD_TOOLKIT};
    CRect centred;
};

TEST_F(Placements, LoadTakesOnlyPairsThatAreBothStoredAndNonZero)
{
    struct Case {
        const char* what;
        Placement stored;
        BOOL loadPosition, loadSize;
        bool moves, sizes;
    };
    const Case cases[] = {
        {"all stored", {120, 80, 500, 300}, TRUE, TRUE, true, true},
        {"a stored 0 left edge", {0, 80, 500, 300}, TRUE, TRUE, false, true},
        {"a stored 0 top edge", {120, 0, 500, 300}, TRUE, TRUE, false, true},
        {"a stored 0 height", {120, 80, 500, 0}, TRUE, TRUE, true, false},
        {"negative coordinates", {-200, -10, 500, 300}, TRUE, TRUE, true, true},
        {"position only asked", {120, 80, 500, 300}, TRUE, FALSE, true, false},
        {"size only asked", {120, 80, 500, 300}, FALSE, TRUE, false, true},
        {"nothing stored", {{}, {}, {}, {}}, TRUE, TRUE, false, false},
        {"only the left edge stored", {120, {}, {}, {}}, TRUE, TRUE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.MoveWindow(&centred);
        Store(c.stored);
        LoadWindowPlacement(&dialog, c.loadPosition, c.loadSize, kKeyFormat, "Halvorsk", "Quillon");
        CRect r = WindowRectOf(dialog);
        CPoint expectedTopLeft =
            c.moves ? CPoint(*c.stored.horizPos, *c.stored.vertPos) : centred.TopLeft();
        CSize expectedSize =
            c.sizes ? CSize(*c.stored.horizSize, *c.stored.vertSize) : centred.Size();
        EXPECT_EQ(r.TopLeft(), expectedTopLeft);
        EXPECT_EQ(r.Size(), expectedSize);
    }
}

TEST_F(Placements, AWindowSavedAtTheLeftEdgeComesBackCentred)
{
    dialog.SetWindowPos(nullptr, 0, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SaveWindowPlacement(&dialog, TRUE, TRUE, kKeyFormat, "Halvorsk", "Quillon");
    EXPECT_EQ(Read("HorizPos"), 0);
    EXPECT_EQ(Read("VertPos"), 90);
    dialog.MoveWindow(&centred);
    LoadWindowPlacement(&dialog, TRUE, TRUE, kKeyFormat, "Halvorsk", "Quillon");
    EXPECT_EQ(WindowRectOf(dialog), centred);
}

TEST_F(Placements, SaveWritesWhatItsFlagsAskAsSignedPixels)
{
    struct Case {
        BOOL savePosition, saveSize;
    };
    const Case cases[] = {{TRUE, TRUE}, {TRUE, FALSE}, {FALSE, TRUE}, {FALSE, FALSE}};
    dialog.SetWindowPos(nullptr, -40, 25, 410, 230, SWP_NOZORDER);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.savePosition << c.saveSize);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
        SaveWindowPlacement(&dialog, c.savePosition, c.saveSize, kKeyFormat, "Halvorsk", "Quillon");
        EXPECT_EQ(Read("HorizPos"), c.savePosition ? Stored(-40) : std::nullopt);
        EXPECT_EQ(Read("VertPos"), c.savePosition ? Stored(25) : std::nullopt);
        EXPECT_EQ(Read("HorizSize"), c.saveSize ? Stored(410) : std::nullopt);
        EXPECT_EQ(Read("VertSize"), c.saveSize ? Stored(230) : std::nullopt);
    }
}

TEST_F(Placements, SaveWritesNothingForAMinimisedWindowButDoesForAHiddenOne)
{
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
    dialog.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(dialog.IsIconic());
    SaveWindowPlacement(&dialog, TRUE, TRUE, kKeyFormat, "Halvorsk", "Quillon");
    EXPECT_EQ(Read("HorizPos"), std::nullopt);
    EXPECT_EQ(Read("HorizSize"), std::nullopt);

    // Hidden in the notification area: still saved.
    dialog.ShowWindow(SW_RESTORE);
    dialog.SetWindowPos(nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_HIDE);
    SaveWindowPlacement(&dialog, TRUE, TRUE, kKeyFormat, "Halvorsk", "Quillon");
    EXPECT_EQ(Read("HorizPos"), 33);
    EXPECT_EQ(Read("VertPos"), 44);
}

}  // namespace
