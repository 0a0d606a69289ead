// A logical font (LOGFONT) realised as a Pango font description through the platform's
// font mapping: "Tahoma", "MS Shell Dlg" and the other Windows user-interface faces map to
// an installed sans font, with a CJK font behind it for the Chinese texts. Also the one
// lock for all text work and each thread's measuring context.
#pragma once

#include "platform/gdi32/GdiObject.h"

#include <wingdi.h>

#include <pango/pango.h>

#include <mutex>
#include <string>

namespace platform {

class FontObject : public GdiObject {
public:
    static constexpr DWORD kType = OBJ_FONT;
    explicit FontObject(const LOGFONTA& logFont);
    ~FontObject() override;

    const LOGFONTA& LogFont() const { return logFont_; }
    // The Pango description at the realised pixel size.
    const PangoFontDescription* Description();
    const TEXTMETRICA& Metrics();

    // The font family list a Windows face name maps to.
    static std::string MapFaceName(const char* faceName, BYTE pitchAndFamily);

private:
    void EnsureRealised();
    void Realise();  // called with realiseLock_ held

    LOGFONTA logFont_;
    std::mutex realiseLock_;
    // Guarded by realiseLock_ until set, then never written again.
    PangoFontDescription* description_ = nullptr;
    TEXTMETRICA metrics_{};
};

// A Pango context for measuring on the calling thread (no target surface needed).
PangoContext* ThreadMeasuringContext();
// Serialises all use of Pango and fontconfig: their caches are shared by every thread.
std::recursive_mutex& TextLock();

}  // namespace platform
