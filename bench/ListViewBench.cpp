// The list view on the headless display: a report list of 1,000 rows of three columns
// inserted, sorted by a comparison and painted whole (goal: the three under 50 ms
// together), next to drawing the visible rows' texts directly with Pango and Cairo; and
// scrolling by one row, which repaints only the rows coming into view (the counters give
// the rows painted per scroll beside the rows a whole repaint draws).
#include "platform/user32/HeadlessDisplay.h"

#include <commctrl.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kWidth = 520, kHeight = 300;

int g_paintedRows = 0;  // the rows the list drew since the counter was reset

LRESULT CALLBACK CountingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
        if (draw->dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (draw->dwDrawStage == CDDS_ITEMPREPAINT)
            ++g_paintedRows;
        return CDRF_DODEFAULT;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateParent()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingParent;
        wc.lpszClassName = "QuillonListBench";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "QuillonListBench", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + 20,
                           kHeight + 20, nullptr, nullptr, nullptr, nullptr);
}

HWND CreateList(HWND parent)
{
    InitCommonControls();
    HWND list = CreateWindowExA(
        0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 10,
        10, kWidth, kHeight, parent, reinterpret_cast<HMENU>(1000), nullptr, nullptr);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const char* titles[] = {"Drive", "Image File", "Size"};
    int widths[] = {75, 330, 90};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<char*>(titles[i]);
        column.cx = widths[i];
        column.fmt = i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        ListView_InsertColumn(list, i, &column);
    }
    return list;
}

struct RowText {
    std::string drive, path, size;
    LPARAM key;
};

// The rows in an order the sort has to change: keys scattered by a multiplicative step.
const std::vector<RowText>& Rows()
{
    static std::vector<RowText> rows = [] {
        std::vector<RowText> made;
        for (int i = 0; i < kRows; ++i) {
            int key = (i * 7919) % kRows;
            made.push_back(RowText{std::string(1, static_cast<char>('A' + i % 26)) + ":",
                                   "Z:\\images\\disk image " + std::to_string(key) + ".img",
                                   std::to_string(key * 3) + " kB", key});
        }
        return made;
    }();
    return rows;
}

void Fill(HWND list)
{
    for (const RowText& row : Rows()) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<char*>(row.drive.c_str());
        item.lParam = row.key;
        int index = ListView_InsertItem(list, &item);
        ListView_SetItemText(list, index, 1, const_cast<char*>(row.path.c_str()));
        ListView_SetItemText(list, index, 2, const_cast<char*>(row.size.c_str()));
    }
}

int CALLBACK ByKey(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

void FullPaint(HWND list)
{
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_InsertSortPaint1000Rows(benchmark::State& state)
{
    HWND parent = CreateParent();
    headless::PumpMessages();
    double insert = 0, sort = 0, paint = 0;
    for (auto _ : state) {
        HWND list = CreateList(parent);
        UpdateWindow(parent);
        auto start = std::chrono::steady_clock::now();
        Fill(list);
        auto filled = std::chrono::steady_clock::now();
        ListView_SortItems(list, ByKey, 0);
        auto sorted = std::chrono::steady_clock::now();
        FullPaint(list);
        auto painted = std::chrono::steady_clock::now();
        insert += Milliseconds(filled - start);
        sort += Milliseconds(sorted - filled);
        paint += Milliseconds(painted - sorted);
        state.PauseTiming();
        DestroyWindow(list);
        headless::PumpMessages();
        state.ResumeTiming();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["insert_ms"] = benchmark::Counter(insert / n);
    state.counters["sort_ms"] = benchmark::Counter(sort / n);
    state.counters["paint_ms"] = benchmark::Counter(paint / n);
    DestroyWindow(parent);
}
BENCHMARK(BM_InsertSortPaint1000Rows)->Unit(benchmark::kMillisecond);

// Scrolling by one row, down then up, each shown at once; rows_per_scroll is what was
// drawn, rows_per_full_paint what repainting the whole list draws.
void BM_ScrollOneRow(benchmark::State& state)
{
    HWND parent = CreateParent();
    HWND list = CreateList(parent);
    Fill(list);
    UpdateWindow(parent);
    headless::PumpMessages();
    RECT row{};
    ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS);
    int step = row.bottom - row.top;
    g_paintedRows = 0;
    int direction = 1;
    for (auto _ : state) {
        ListView_Scroll(list, 0, direction * step);
        UpdateWindow(list);
        direction = -direction;
    }
    double perScroll = static_cast<double>(g_paintedRows) / state.iterations();
    g_paintedRows = 0;
    FullPaint(list);
    state.counters["rows_per_scroll"] = benchmark::Counter(perScroll);
    state.counters["rows_per_full_paint"] = benchmark::Counter(g_paintedRows);
    DestroyWindow(parent);
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state)
{
    HWND parent = CreateParent();
    HWND list = CreateList(parent);
    Fill(list);
    UpdateWindow(parent);
    for (auto _ : state)
        FullPaint(list);
    DestroyWindow(parent);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// The direct path: the texts of the rows a full paint shows, laid out and drawn straight
// onto a Cairo surface.
void BM_DirectPangoCairoVisibleRows(benchmark::State& state)
{
    HWND parent = CreateParent();
    HWND list = CreateList(parent);
    Fill(list);
    int visible = ListView_GetCountPerPage(list) + 1;
    DestroyWindow(parent);
    const std::vector<RowText>& rows = Rows();
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 8");
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < visible; ++i) {
            int x = 2;
            for (const std::string* text : {&rows[i].drive, &rows[i].path, &rows[i].size}) {
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(layout, font);
                pango_layout_set_text(layout, text->c_str(), -1);
                cairo_move_to(cr, x, 20 + i * 16);
                pango_cairo_show_layout(cr, layout);
                g_object_unref(layout);
                x += 160;
            }
        }
        pango_font_description_free(font);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_DirectPangoCairoVisibleRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
