// Realising logical fonts with Pango and fontconfig: the mapping of Windows face names to
// installed families, the Windows text metrics, the text lock and the measuring contexts.
#include "platform/gdi32/FontObject.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <strings.h>

namespace platform {
namespace {

constexpr const char* kSansFamilies = "DejaVu Sans,WenQuanYi Micro Hei,sans-serif";
constexpr const char* kMonoFamilies = "DejaVu Sans Mono,WenQuanYi Micro Hei Mono,monospace";
constexpr const char* kCjkFamilies = "WenQuanYi Micro Hei,DejaVu Sans,sans-serif";

// Owns the calling thread's measuring context and frees it when the thread ends.
struct ThreadContext {
    PangoContext* context = nullptr;
    ~ThreadContext()
    {
        if (context != nullptr) {
            std::lock_guard lock(TextLock());
            g_object_unref(context);
        }
    }
};

bool FaceIs(const char* face, const char* name)
{
    return strcasecmp(face, name) == 0;
}

}  // namespace

std::recursive_mutex& TextLock()
{
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

PangoContext* ThreadMeasuringContext()
{
    thread_local ThreadContext holder;
    if (holder.context == nullptr) {
        holder.context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(holder.context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(holder.context, 96);
    }
    return holder.context;
}

std::string FontObject::MapFaceName(const char* faceName, BYTE pitchAndFamily)
{
    static const char* const kSansFaces[] = {"",
                                             "Tahoma",
                                             "MS Shell Dlg",
                                             "MS Shell Dlg 2",
                                             "MS Sans Serif",
                                             "Microsoft Sans Serif",
                                             "Arial",
                                             "Segoe UI",
                                             "Verdana",
                                             "System"};
    static const char* const kMonoFaces[] = {"Courier New", "Courier", "Fixedsys", "Terminal",
                                             "Lucida Console"};
    static const char* const kCjkFaces[] = {"SimSun",
                                            "NSimSun",
                                            "SimHei",
                                            "Microsoft YaHei",
                                            "\xE5\xAE\x8B\xE4\xBD\x93",
                                            "\xE9\xBB\x91\xE4\xBD\x93"};
    for (const char* face : kMonoFaces)
        if (FaceIs(faceName, face))
            return kMonoFamilies;
    for (const char* face : kCjkFaces)
        if (FaceIs(faceName, face))
            return kCjkFamilies;
    for (const char* face : kSansFaces)
        if (FaceIs(faceName, face))
            return (pitchAndFamily & 0x3) == FIXED_PITCH ? kMonoFamilies : kSansFamilies;
    return std::string(faceName) + "," + kSansFamilies;
}

FontObject::FontObject(const LOGFONTA& logFont) : GdiObject(kType), logFont_(logFont)
{
    logFont_.lfFaceName[LF_FACESIZE - 1] = '\0';
}

FontObject::~FontObject()
{
    if (description_ != nullptr)
        pango_font_description_free(description_);
}

void FontObject::EnsureRealised()
{
    std::lock_guard textLock(TextLock());
    std::lock_guard lock(realiseLock_);
    if (description_ == nullptr)
        Realise();
}

const PangoFontDescription* FontObject::Description()
{
    EnsureRealised();
    return description_;
}

const TEXTMETRICA& FontObject::Metrics()
{
    EnsureRealised();
    return metrics_;
}

void FontObject::Realise()
{
    PangoFontDescription* description = pango_font_description_new();
    std::string families = MapFaceName(logFont_.lfFaceName, logFont_.lfPitchAndFamily);
    pango_font_description_set_family(description, families.c_str());
    int weight = logFont_.lfWeight == FW_DONTCARE ? FW_NORMAL : logFont_.lfWeight;
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(description,
                                     logFont_.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    // A negative height is the character height (em), a positive one the cell height.
    double em = logFont_.lfHeight < 0 ? -logFont_.lfHeight
                                      : (logFont_.lfHeight == 0 ? 12 : logFont_.lfHeight);
    PangoContext* context = ThreadMeasuringContext();
    auto measure = [&](double pixels, double* ascent, double* descent, double* width) {
        pango_font_description_set_absolute_size(description, pixels * PANGO_SCALE);
        PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
        *ascent = pango_font_metrics_get_ascent(metrics) / static_cast<double>(PANGO_SCALE);
        *descent = pango_font_metrics_get_descent(metrics) / static_cast<double>(PANGO_SCALE);
        *width = pango_font_metrics_get_approximate_char_width(metrics) /
                 static_cast<double>(PANGO_SCALE);
        pango_font_metrics_unref(metrics);
    };
    double ascent, descent, width;
    measure(em, &ascent, &descent, &width);
    if (logFont_.lfHeight > 0 && ascent + descent > 0) {
        em = em * logFont_.lfHeight / (ascent + descent);
        measure(em, &ascent, &descent, &width);
    }
    description_ = description;

    metrics_ = {};
    metrics_.tmAscent = static_cast<LONG>(std::ceil(ascent));
    metrics_.tmDescent = static_cast<LONG>(std::ceil(descent));
    metrics_.tmHeight = metrics_.tmAscent + metrics_.tmDescent;
    metrics_.tmInternalLeading = metrics_.tmHeight - static_cast<LONG>(std::lround(em));
    if (metrics_.tmInternalLeading < 0)
        metrics_.tmInternalLeading = 0;
    metrics_.tmAveCharWidth = static_cast<LONG>(std::lround(width));
    metrics_.tmMaxCharWidth = static_cast<LONG>(std::ceil(em * 1.2));
    metrics_.tmWeight = weight;
    metrics_.tmDigitizedAspectX = 96;
    metrics_.tmDigitizedAspectY = 96;
    metrics_.tmFirstChar = 0x20;
    metrics_.tmLastChar = 0xFF;
    metrics_.tmDefaultChar = '?';
    metrics_.tmBreakChar = ' ';
    metrics_.tmItalic = logFont_.lfItalic;
    metrics_.tmUnderlined = logFont_.lfUnderline;
    metrics_.tmStruckOut = logFont_.lfStrikeOut;
    bool fixed = families.rfind(kMonoFamilies, 0) == 0;
    // As on Windows, the low bit set means a variable-pitch font.
    metrics_.tmPitchAndFamily =
        static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS);
    metrics_.tmCharSet = logFont_.lfCharSet;
}

}  // namespace platform
