// Test entry point: every test gets a fresh prefix and runtime folder of its own, so the
// tests run in parallel, pass alike one to a process (CTest) and all in one process,
// and never touch a user's state. The program itself has a session too (for global
// environments), and so has each suite while SetUpTestSuite and TearDownTestSuite run.
#include "tests/support/TestSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Opens a session as each suite and each test starts and ends it as they end; a suite
// that called ShareSessionAcrossSuite() keeps its own session for all its tests.
class SessionPerTest : public testing::EmptyTestEventListener {
public:
    bool AllEndedCleanly() const { return allEndedCleanly_; }

private:
    void OnTestSuiteStart(const testing::TestSuite&) override
    {
        suite_ = std::make_unique<testing_support::TestSession>();
    }
    void OnTestStart(const testing::TestInfo&) override
    {
        if (!testing_support::SuiteSharesSession())
            test_ = std::make_unique<testing_support::TestSession>();
    }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        End(test_, std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestSuiteEnd(const testing::TestSuite& suite) override
    {
        End(suite_, suite.name());
        testing_support::EndSuiteSharing();
    }
    void End(std::unique_ptr<testing_support::TestSession>& session, const std::string& who)
    {
        if (session && !session->End()) {
            fprintf(stderr, "%s left a session host that would not end\n", who.c_str());
            allEndedCleanly_ = false;
        }
        session.reset();
    }

    std::unique_ptr<testing_support::TestSession> suite_;
    std::unique_ptr<testing_support::TestSession> test_;
    bool allEndedCleanly_ = true;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Windows stay on the headless display even when the tests run under X; the X11
    // display tests choose it themselves.
    setenv("QUILLON_DISPLAY", "headless", 1);
    testing_support::TestSession program;
    auto* sessions = new SessionPerTest;  // owned by the listener list
    testing::UnitTest::GetInstance()->listeners().Append(sessions);
    int result = RUN_ALL_TESTS();
    bool clean = sessions->AllEndedCleanly() && program.End();
    return result != 0 ? result : clean ? 0 : 1;
}
