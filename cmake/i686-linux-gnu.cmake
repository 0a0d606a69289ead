# The 32-bit (i386) configuration: Debian's i686 cross compiler, with the i386 libraries
# of Debian's multiarch (/usr/lib/i386-linux-gnu) and their pkg-config files, so the
# programs, the kernel stand-in and the driver are built as 32-bit code from one tree.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# The 32-bit programs run on this machine, so the tests run (and are listed) directly.
set(CMAKE_CROSSCOMPILING_EMULATOR "")

# Only the i386 .pc files: the amd64 ones would hand out 64-bit library paths.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# - File offsets and times are 64-bit in both widths: image files pass 2 GiB, file
#   times pass 2038.
# - Floating point in SSE2 registers, as Windows compilers do for x86, not in the x87
#   unit, whose wider intermediates round rates and times differently from x64.
# - The Windows 64-bit integer types carry 8-byte alignment (windef.h); as a template
#   argument (an atomic counter, a pair of offsets) the type is the template's own
#   business, so the note that the attribute is dropped there is silenced.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 -msse2 -mfpmath=sse -Wno-ignored-attributes")
