// The class library's diagnostic macros: ASSERT and VERIFY (checked in debug builds only;
// VERIFY evaluates its expression always), ASSERT_VALID and the TRACE family, which
// write on the window-message trace channel (QUILLON_TRACE=msg).
#pragma once

#include <cassert>

#ifndef ASSERT
#define ASSERT(f) assert(f)
#endif
#ifndef VERIFY
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
#endif
#define ASSERT_VALID(pObj) ASSERT((pObj) != nullptr)
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))

namespace platform::mfc {
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace platform::mfc

#define TRACE(...) ::platform::mfc::Trace(__VA_ARGS__)
#define TRACE0(text) ::platform::mfc::Trace("%s", text)
#define TRACE1(format, a) ::platform::mfc::Trace(format, a)
#define TRACE2(format, a, b) ::platform::mfc::Trace(format, a, b)
