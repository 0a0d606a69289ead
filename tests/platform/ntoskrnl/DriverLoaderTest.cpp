// Driver loading statuses: a missing file, a file that is not a loadable object, one of
// the other width or another machine, one without DriverEntry and a DriverEntry that fails.
#include "platform/ntoskrnl/DriverLoader.h"

#include "platform/ntoskrnl/Pool.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <unistd.h>

namespace {

using testing_support::TempDir;

// A copy of a loadable object (the test driver without an entry point) whose header
// claims another width or machine.
std::string Relabelled(const TempDir& dir, const char* name, size_t at, const void* value,
                       size_t size)
{
    std::vector<uint8_t> bytes = testing_support::ReadWholeFile(NO_ENTRY_DRIVER);
    memcpy(bytes.data() + at, value, size);
    std::string path = dir.File(name);
    testing_support::WriteTestFile(path, bytes);
    return path;
}

TEST(DriverLoaderTest, StatusesOfDriversThatDoNotStart)
{
    TempDir dir;
    testing_support::WriteTestFile(dir.File("text.sys"), std::string("not a driver\n"));
    testing_support::WriteTestFile(dir.File("fake.sys"), std::string("\x7f"
                                                                     "ELF garbage",
                                                                     11));
    const unsigned char otherClass = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64;
    const uint16_t otherMachine = EM_AARCH64;
    struct Case {
        std::string what;
        std::string path;
        NTSTATUS status;
    };
    std::vector<Case> cases = {
        {"missing file", dir.File("missing.sys"), STATUS_OBJECT_NAME_NOT_FOUND},
        {"missing folder", dir.File("none/missing.sys"), STATUS_OBJECT_PATH_NOT_FOUND},
        {"a folder", dir.Path(), STATUS_INVALID_IMAGE_FORMAT},
        {"text file", dir.File("text.sys"), STATUS_INVALID_IMAGE_FORMAT},
        {"broken object", dir.File("fake.sys"), STATUS_INVALID_IMAGE_FORMAT},
        {"object of the other width",
         Relabelled(dir, "width.sys", EI_CLASS, &otherClass, sizeof(otherClass)),
         STATUS_INVALID_IMAGE_FORMAT},
        {"object for another machine",
         Relabelled(dir, "machine.sys", offsetof(Elf32_Ehdr, e_machine), &otherMachine,
                    sizeof(otherMachine)),
         STATUS_INVALID_IMAGE_FORMAT},
        {"no DriverEntry", NO_ENTRY_DRIVER, STATUS_DRIVER_ENTRYPOINT_NOT_FOUND},
        {"import the kernel lacks", MISSING_IMPORT_DRIVER, STATUS_PROCEDURE_NOT_FOUND},
        {"failing DriverEntry", FAILING_DRIVER, STATUS_DEVICE_DOES_NOT_EXIST},
    };
    // The real driver of the other width, when that configuration is built.
    std::string otherDriver = std::string(QUILLON_OTHER_WIDTH_BIN) +
                              (sizeof(void*) == 8 ? "/qtd-x86.sys" : "/qtd-x64.sys");
    if (access(otherDriver.c_str(), R_OK) == 0)
        cases.push_back({"the other width's qtd", otherDriver, STATUS_INVALID_IMAGE_FORMAT});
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
