// Times what the end-to-end tests wait for, outside any test: the tool's
// start (until its loop first waits for input, and until its window answers
// a WM_GETTEXT) and its first drop (from the drag's start until the name box
// shows the file). One line per start; not a test, nothing is judged.
//   fenlodar_timing_probe <starts> [detached sends after each start]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ole_drag.h"
#include "task_file_builder.h"
#include "temp_folder.h"
#include "tested_tool.h"
#include "texts.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

HWND found_child = nullptr;

BOOL CALLBACK TakeFirstChildAt(HWND child, LPARAM parent) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, reinterpret_cast<HWND>(parent),
                  reinterpret_cast<POINT*>(&rect), 2);
  if (rect.left == 16 && rect.top == 28) found_child = child;  // the name box
  return TRUE;
}

std::string TextOf(HWND window) {
  char text[1024] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// The longest of `count` reads of the window's text, each sent from a new
// thread (as the tests' driver did) or all from this one.
double LongestRead(HWND window, int count, bool new_thread_each) {
  double longest = 0;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    if (new_thread_each) {
      std::thread([window] { TextOf(window); }).join();
    } else {
      TextOf(window);
    }
    const double ms = MsSince(start);
    if (ms > longest) longest = ms;
  }
  return longest;
}

// Sends as the tests' driver once did: a detached thread per message and a
// future waited on. Prints how long each thread took to begin and to send,
// for the slowest of `count`.
void TimeDetachedSends(HWND window, int count) {
  double slowest_begin = 0, slowest_send = 0, slowest_total = 0;
  int over_second = 0;
  for (int i = 0; i < count; ++i) {
    auto times = std::make_shared<std::promise<std::pair<double, double>>>();
    auto answer = times->get_future();
    const auto start = Clock::now();
    std::thread([=] {
      const double begun = MsSince(start);
      const auto send_start = Clock::now();
      TextOf(window);
      times->set_value({begun, MsSince(send_start)});
    }).detach();
    if (answer.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
      std::printf("a detached send gave no answer within 15 s\n");
      continue;
    }
    const auto [begun, sent] = answer.get();
    const double total = MsSince(start);
    if (begun > slowest_begin) slowest_begin = begun;
    if (sent > slowest_send) slowest_send = sent;
    if (total > slowest_total) slowest_total = total;
    if (total > 1000) ++over_second;
  }
  std::printf(
      "%d detached sends: slowest thread start %.0f ms, slowest send %.0f ms, "
      "slowest in all %.0f ms, %d over 1 s\n",
      count, slowest_begin, slowest_send, slowest_total, over_second);
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::atoi(argv[1]) : 5;
  const int detached_sends = argc > 2 ? std::atoi(argv[2]) : 0;
  const std::string exe = [] {
    std::string path = "Z:" + fenlodar::testing::TestedToolPath();
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }();
  fenlodar::testing::TempFolder folder;
  const std::string task =
      folder.Put("a.td.cfg", fenlodar::testing::TypicalTaskFile(
                                 "http://a.example.com/a.zip", "http://a.example.com/"));
  for (int run = 1; run <= starts; ++run) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = "\"" + exe + "\"";
    const auto start = Clock::now();
    if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      std::printf("cannot start %s\n", exe.c_str());
      return 1;
    }
    WaitForInputIdle(process.hProcess, 120000);
    const double idle = MsSince(start);
    HWND window = nullptr;
    while (!(window = FindWindowA(nullptr, fenlodar::texts::kWindowTitle)) ||
           !IsWindowVisible(window))
      Sleep(5);
    const double visible = MsSince(start);
    TextOf(window);
    const double answered = MsSince(start);
    const double own_thread = LongestRead(window, 26, false);
    const double new_threads = LongestRead(window, 26, true);
    found_child = nullptr;
    EnumChildWindows(window, TakeFirstChildAt, reinterpret_cast<LPARAM>(window));

    const auto drag_start = Clock::now();
    auto drag = fenlodar::e2e::StartDrag(window, {task});
    double shown = -1;
    while (MsSince(drag_start) < 120000) {
      if (TextOf(found_child) == "a.td.cfg") {
        shown = MsSince(drag_start);
        break;
      }
      Sleep(5);
    }
    drag.wait();
    const double drag_ended = MsSince(drag_start);
    // A second drop, the shell library now loaded.
    SendMessageA(found_child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    const auto again_start = Clock::now();
    auto again = fenlodar::e2e::StartDrag(window, {task});
    double shown_again = -1;
    while (MsSince(again_start) < 120000) {
      if (TextOf(found_child) == "a.td.cfg") {
        shown_again = MsSince(again_start);
        break;
      }
      Sleep(5);
    }
    again.wait();
    std::printf(
        "start %2d: idle %6.0f ms, visible %6.0f, answers %6.0f; 26 reads, longest: "
        "one thread %5.0f ms, a thread each %5.0f; first drop: shown %6.0f ms, drag "
        "ended %6.0f; second drop shown %6.0f\n",
        run, idle, visible, answered, own_thread, new_threads, shown, drag_ended,
        shown_again);
    std::fflush(stdout);
    if (detached_sends > 0) TimeDetachedSends(window, detached_sends);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return 0;
}
