// Driver loading statuses: a missing file, a file that is not a loadable object, one
// without DriverEntry and a DriverEntry that fails.
#include "platform/ntoskrnl/DriverLoader.h"

#include "platform/ntoskrnl/Pool.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempDir;

TEST(DriverLoaderTest, StatusesOfDriversThatDoNotStart)
{
    TempDir dir;
    testing_support::WriteTestFile(dir.File("text.sys"), std::string("not a driver\n"));
    testing_support::WriteTestFile(dir.File("fake.sys"), std::string("\x7f"
                                                                     "ELF garbage",
                                                                     11));
    struct {
        const char* what;
        std::string path;
        NTSTATUS status;
    } cases[] = {
        {"missing file", dir.File("missing.sys"), STATUS_OBJECT_NAME_NOT_FOUND},
        {"missing folder", dir.File("none/missing.sys"), STATUS_OBJECT_PATH_NOT_FOUND},
        {"a folder", dir.Path(), STATUS_INVALID_IMAGE_FORMAT},
        {"text file", dir.File("text.sys"), STATUS_INVALID_IMAGE_FORMAT},
        {"broken object", dir.File("fake.sys"), STATUS_INVALID_IMAGE_FORMAT},
        {"no DriverEntry", NO_ENTRY_DRIVER, STATUS_DRIVER_ENTRYPOINT_NOT_FOUND},
        {"import the kernel lacks", MISSING_IMPORT_DRIVER, STATUS_PROCEDURE_NOT_FOUND},
        {"failing DriverEntry", FAILING_DRIVER, STATUS_DEVICE_DOES_NOT_EXIST},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        PDRIVER_OBJECT driver = reinterpret_cast<PDRIVER_OBJECT>(1);
        EXPECT_EQ(platform::kernel::LoadDriver(entry.path, u"\\Registry\\Test", &driver),
                  entry.status);
        EXPECT_EQ(driver, nullptr);
    }
    EXPECT_EQ(platform::kernel::PoolBlocksOutstanding(), 0u);
    EXPECT_EQ(RtlNtStatusToDosError(STATUS_DRIVER_ENTRYPOINT_NOT_FOUND), 127u);
    EXPECT_EQ(RtlNtStatusToDosError(STATUS_INVALID_IMAGE_FORMAT), 193u);
}

}  // namespace
