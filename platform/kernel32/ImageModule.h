// Modules loaded from image files (an .exe or .dll on disk) for their resources, as
// LoadLibraryEx with LOAD_LIBRARY_AS_DATAFILE maps one: the file is read whole and its
// resource directory walked. No code of an image runs on this platform, so LoadLibrary
// takes an image only when none would have to run: an .exe (LoadLibrary never starts
// one) or a DLL without an entry point; any image loads as a data file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The parsed resource tree of an image's bytes. Every read is checked against the
// bytes, so a damaged or hostile file fails to parse or to find, and never reads past
// its end.
class ResourceImage {
public:
    // ERROR_SUCCESS, or ERROR_BAD_EXE_FORMAT for bytes that are not a PE image.
    DWORD Parse(std::vector<BYTE> bytes);

    // The data entry of a resource (type and name as FindResource takes them: an
    // integer resource, "#123" or a name), or null with ERROR_RESOURCE_TYPE_NOT_FOUND
    // or ERROR_RESOURCE_NAME_NOT_FOUND set.
    const BYTE* FindEntry(LPCSTR name, LPCSTR type) const;
    // The data and size a data entry of this image names; null when it lies outside.
    const BYTE* EntryData(const BYTE* entry, DWORD* size) const;
    bool Holds(const void* pointer) const;

    bool IsDll() const { return isDll_; }
    bool HasEntryPoint() const { return entryPoint_ != 0; }

private:
    struct Section {
        DWORD virtualAddress;
        DWORD virtualSize;
        DWORD rawOffset;
        DWORD rawSize;
    };

    bool Read(size_t offset, void* out, size_t size) const;
    // The file offset of size bytes at an RVA, or false when they are not in the file.
    bool FileOffset(DWORD rva, DWORD size, size_t* offset) const;
    // The offset (in the resource section) of the entry of dir that matches name.
    bool FindInDirectory(DWORD dir, LPCSTR name, DWORD* target) const;
    bool NameMatches(DWORD nameField, LPCSTR name) const;

    std::vector<BYTE> bytes_;
    std::vector<Section> sections_;
    size_t resourceOffset_ = 0;  // file offset of the resource directory
    DWORD resourceSize_ = 0;
    bool isDll_ = false;
    DWORD entryPoint_ = 0;
};

// Loads (or adds a reference to) the image at path (Windows or absolute Unix). Null with
// the last error: ERROR_MOD_NOT_FOUND when there is no such file, ERROR_BAD_EXE_FORMAT
// for a file that is not an image or one whose code would have to run.
HMODULE LoadImageModule(const char* path, bool asDataFile);
bool IsImageModule(HMODULE module);
// Drops a reference; false when module is not an image module.
bool FreeImageModule(HMODULE module);
// An image loaded as a module (not as a data file) by its file name, or null.
HMODULE FindLoadedImageModule(const char* name);

}  // namespace platform
