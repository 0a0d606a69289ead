// The cost of messages and windows inside one process on the headless display: a message
// sent to a window of the same thread, one posted and taken back by PeekMessage, one sent
// to a window of another thread (a round trip through both queues), a top-level window
// with one child made and destroyed (the top-level window is told to the session's host,
// when one runs) and a child made and destroyed, which never leaves the process.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

LRESULT CALLBACK EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER)
        return static_cast<LRESULT>(wParam + 1);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterEcho()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = EchoProc;
    wc.lpszClassName = "MessageBenchEcho";
    RegisterClassA(&wc);
    registered = true;
}

HWND MakeEcho()
{
    RegisterEcho();
    return CreateWindowExA(0, "MessageBenchEcho", "echo", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                           nullptr, nullptr, nullptr);
}

void BM_SendSameThread(benchmark::State& state)
{
    HWND hwnd = MakeEcho();
    WPARAM value = 0;
    for (auto _ : state)
        value = static_cast<WPARAM>(SendMessageA(hwnd, WM_USER, value, 0));
    benchmark::DoNotOptimize(value);
    DestroyWindow(hwnd);
}
BENCHMARK(BM_SendSameThread);

void BM_PostAndPeek(benchmark::State& state)
{
    HWND hwnd = MakeEcho();
    MSG msg;
    for (auto _ : state) {
        PostMessageA(hwnd, WM_USER, 1, 0);
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        DispatchMessageA(&msg);
    }
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PostAndPeek);

void BM_SendOtherThread(benchmark::State& state)
{
    std::atomic<HWND> target{nullptr};
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        HWND hwnd = MakeEcho();
        target.store(hwnd);
        MSG msg;
        while (!stop.load() && GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        DestroyWindow(hwnd);
    });
    while (target.load() == nullptr)
        std::this_thread::yield();
    WPARAM value = 0;
    for (auto _ : state)
        value = static_cast<WPARAM>(SendMessageA(target.load(), WM_USER, value, 0));
    benchmark::DoNotOptimize(value);
    stop.store(true);
    PostMessageA(target.load(), WM_NULL, 0, 0);
    receiver.join();
}
BENCHMARK(BM_SendOtherThread);

void BM_CreateDestroyWindow(benchmark::State& state)
{
    RegisterEcho();
    for (auto _ : state) {
        HWND top = MakeEcho();
        CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr,
                        nullptr, nullptr);
        DestroyWindow(top);
    }
}
BENCHMARK(BM_CreateDestroyWindow);

void BM_CreateDestroyChild(benchmark::State& state)
{
    HWND top = MakeEcho();
    for (auto _ : state) {
        HWND child = CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top,
                                     nullptr, nullptr, nullptr);
        DestroyWindow(child);
    }
    DestroyWindow(top);
}
BENCHMARK(BM_CreateDestroyChild);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QUILLON_DISPLAY", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
