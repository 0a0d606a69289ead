// The window system on the headless display: opening a dialog of twenty controls with
// its first full paint (goal: under 30 ms), next to drawing the same texts directly with
// Pango and Cairo; and the CPU an idle message loop uses while it waits (goal: none).
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace {

INT_PTR CALLBACK Accept(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

void BM_OpenDialogAndFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(100), nullptr, Accept, 0);
        if (dialog == nullptr) {
            state.SkipWithError("dialog 100 missing");
            break;
        }
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
        state.PauseTiming();
        DestroyWindow(dialog);
        headless::PumpMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDialogAndFirstPaint)->Unit(benchmark::kMillisecond);

// The direct path: the twenty texts laid out and drawn straight onto a Cairo surface.
void BM_DirectPangoCairoTexts(benchmark::State& state)
{
    static const char* const kTexts[] = {
        "详细信息", "映像文件位置", "浏览...",      "大小",      "KB",
        "MB",       "GB",           "稀疏文件",     "只读模式",  "C:\\Images\\disk.img",
        "已处理",   "0 bytes",      "速度",         "0 bytes/s", "剩余时间",
        "确定",     "取消",         "创建映像文件", "",          ""};
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 560, 360);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.83, 0.82, 0.78);
        cairo_paint(cr);
        PangoFontDescription* font =
            pango_font_description_from_string("DejaVu Sans, WenQuanYi Micro Hei 8");
        cairo_set_source_rgb(cr, 0, 0, 0);
        int y = 10;
        for (const char* text : kTexts) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, text, -1);
            cairo_move_to(cr, 20, y);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
            y += 16;
        }
        pango_font_description_free(font);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_DirectPangoCairoTexts)->Unit(benchmark::kMillisecond);

double ThreadCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

// A message loop waiting 200 ms for its next message: reports the CPU it used meanwhile.
void BM_IdleMessageLoopCpu(benchmark::State& state)
{
    HWND window = CreateWindowExA(0, "Static", "idle", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    headless::PumpMessages();
    double cpu = 0;
    for (auto _ : state) {
        std::thread poster([window] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            PostMessageA(window, WM_USER, 0, 0);
        });
        double before = ThreadCpuMilliseconds();
        MSG msg;
        GetMessageA(&msg, nullptr, 0, 0);
        cpu += ThreadCpuMilliseconds() - before;
        poster.join();
    }
    state.counters["cpu_ms_per_200ms_wait"] = benchmark::Counter(cpu / state.iterations());
    DestroyWindow(window);
}
BENCHMARK(BM_IdleMessageLoopCpu)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
