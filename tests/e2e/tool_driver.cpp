/*
 * Drives the tool under test from outside, through window messages and simulated keys.
 * RunningTool::Start launches the process, waits until it is ready for input and shows its titled
 * window, then finds each kLayout entry among the window's direct children and records the handles
 * that Text, Type and the Click calls later look up by Control. Every blocking send goes through
 * one process-wide Sender thread with a deadline. Once a send outlives its deadline, later sends
 * fail at once until it is answered, and Eventually stops polling too. The notice and file-dialog
 * helpers find the tool's visible dialog by class and work its controls by id.
 */
#include "tool_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "texts.h"

namespace fenlodar::e2e {

namespace {

// Chooses the class check Start applies: Edit must be of class "Edit" and Button of class
// "Button"; a Label gets no class check.
enum class Kind { Label, Edit, Button };

// Where a user finds each control: client coordinates of the main window.
struct ExpectedControl {
  Control control;
  Kind kind;
  int left, top, width, height;
  const char* caption;  // nullptr for edit boxes, which start empty
  const char* name;     // for failure messages
};

// Entries are matched by exact client rectangle, not by order or id. For example, TaskNameBox must
// be the child spanning x 16..456 and y 28..64, so moving a control by one pixel makes Start
// report "no control at". Start checks the entries in this order, so the first mismatch here is
// the one reported.
constexpr ExpectedControl kLayout[] = {
    {Control::TaskNameLabel, Kind::Label, 15, 6, 80, 24, texts::kCaptionTaskName,
     "TaskNameLabel"},
    {Control::TaskNameBox, Kind::Edit, 16, 28, 440, 36, nullptr, "TaskNameBox"},
    {Control::ReferrerLabel, Kind::Label, 17, 67, 120, 24, texts::kCaptionReferrer,
     "ReferrerLabel"},
    {Control::ReferrerBox, Kind::Edit, 19, 93, 365, 27, nullptr, "ReferrerBox"},
    {Control::VisitButton, Kind::Button, 392, 90, 64, 32, texts::kCaptionVisit,
     "VisitButton"},
    {Control::OriginalAddressLabel, Kind::Label, 18, 136, 80, 24,
     texts::kCaptionOriginalAddress, "OriginalAddressLabel"},
    {Control::OriginalAddressBox, Kind::Edit, 18, 163, 440, 63, nullptr,
     "OriginalAddressBox"},
    {Control::NewAddressLabel, Kind::Label, 18, 236, 120, 24, texts::kCaptionNewAddress,
     "NewAddressLabel"},
    {Control::NewAddressBox, Kind::Edit, 16, 264, 440, 112, nullptr, "NewAddressBox"},
    {Control::OpenButton, Kind::Button, 18, 385, 80, 32, texts::kCaptionOpen,
     "OpenButton"},
    {Control::ModifyButton, Kind::Button, 137, 385, 80, 32, texts::kCaptionModify,
     "ModifyButton"},
    {Control::ReloadButton, Kind::Button, 251, 385, 80, 32, texts::kCaptionReload,
     "ReloadButton"},
    {Control::RestoreButton, Kind::Button, 369, 385, 80, 32, texts::kCaptionRestore,
     "RestoreButton"},
};

// Linear search, used only to name a control in failure messages; a Control absent from kLayout
// gives "unknown control" instead of failing.
const char* NameOf(Control which) {
  for (const ExpectedControl& expected : kLayout)
    if (expected.control == which) return expected.name;
  return "unknown control";
}

// Compared exactly with ClassOf in VisibleDialog, which then finds message boxes and file dialogs
// alike; each caller knows from its own step which of them it expects.
constexpr char kDialogClass[] = "#32770";
// Child ids read with GetDlgItem: the first from a message box, the other two from the file
// dialog.
constexpr int kNoticeTextId = 0xFFFF;
constexpr int kFileNameFieldId = 0x47c;
constexpr int kFilterListId = 0x470;

// Case-insensitive, so "EDIT" and "Edit" both pass.
bool SameClass(const std::string& actual, const char* expected) {
  return lstrcmpiA(actual.c_str(), expected) == 0;
}

// Maps both corners from screen to the parent's client coordinates, the frame kLayout uses, so
// right - left and bottom - top stay the control's width and height.
RECT ClientRectOf(HWND child, HWND parent) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The window enumerations call back with the platform's calling
// convention, which a lambda does not have on 32-bit x86.
struct ChildSearch {
  HWND parent;
  std::vector<HWND> found;
};

// EnumChildWindows also visits grandchildren, so only windows whose parent is the searched one are
// kept; returning TRUE continues the enumeration.
BOOL CALLBACK AddDirectChild(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<ChildSearch*>(param);
  if (GetParent(child) == search->parent) search->found.push_back(child);
  return TRUE;
}

// Children come back in enumeration order; Start takes the first one that matches each layout
// entry.
std::vector<HWND> DirectChildrenOf(HWND parent) {
  ChildSearch search{parent, {}};
  EnumChildWindows(parent, AddDirectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ProcessSearch {
  DWORD process_id;
  std::vector<HWND> found;
};

// Keeps a top-level window only if the given process owns it and it is visible.
BOOL CALLBACK AddVisibleWindowOfProcess(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ProcessSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id && IsWindowVisible(window))
    search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> VisibleTopLevelWindowsOf(DWORD process_id) {
  ProcessSearch search{process_id, {}};
  EnumWindows(AddVisibleWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

// For example, "/tmp/a.td.cfg" becomes "Z:\tmp\a.td.cfg".
std::string WindowsPathOfUnixPath(const std::string& unix_path) {
  std::string path = "Z:" + unix_path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

namespace {

// The one thread that sends the driver's messages, for the whole run. A
// thread started per message costs a thread start each time, and one left
// behind at every timeout. While a send that has outlived its deadline is
// still unanswered, every later one fails at once: the tool is hung, and
// waiting the whole deadline again for each question turns one hang into
// minutes.
class Sender {
 public:
  // Created on first use; its constructor starts the worker thread, so the first caller also
  // starts the thread.
  static Sender& Instance() {
    // Never destroyed: at exit the thread may still wait on a hung tool.
    static Sender* sender = new Sender;
    return *sender;
  }

  // Queues the call for the worker and waits up to deadline. Returns nullopt at once if an earlier
  // job is overdue, or after the deadline if this job is still not done, in which case it marks
  // the sender overdue so later calls fail fast.
  std::optional<LRESULT> Call(std::function<LRESULT()> call, milliseconds deadline) {
    // Shared with the worker, which keeps the job and its promise alive after a caller has given
    // up on it.
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    std::future<LRESULT> answer = job->answer.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // While a late job still runs, nothing new is queued, so the queue cannot grow behind a hung
      // tool.
      if (overdue_) return std::nullopt;
      jobs_.push_back(job);
    }
    wake_.notify_one();
    if (answer.wait_for(deadline) != std::future_status::ready) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked under the lock because the worker may finish just after wait_for gives up. done is
      // set before set_value, so when it is true, get() below waits only for that set_value.
      if (!job->done) {
        overdue_ = true;
        return std::nullopt;
      }
    }
    return answer.get();
  }

  // Eventually reads this so that it stops polling while the tool is hung.
  bool Overdue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return overdue_;
  }

 private:
  struct Job {
    std::function<LRESULT()> call;
    std::promise<LRESULT> answer;
    // Lets Call tell a late answer from no answer after its wait has timed out.
    bool done = false;  // guarded by mutex_
  };

  Sender() {
    // Detached and never joined; it runs Run for the rest of the process.
    std::thread([this] { Run(); }).detach();
  }

  // Runs jobs one at a time in arrival order, so one hung send holds back every job behind it. The
  // wait's predicate covers spurious wakeups.
  void Run() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !jobs_.empty(); });
        job = jobs_.front();
        jobs_.pop_front();
      }
      // Called outside the lock, so Call and Overdue can still take the mutex while this blocks.
      const LRESULT result = job->call();
      {
        // Answered, if late (or the tool ended): later questions get their
        // own deadline again.
        std::lock_guard<std::mutex> lock(mutex_);
        job->done = true;
        // Only one job runs at a time, so once the late one returns nothing is pending and new
        // calls get their own deadline.
        overdue_ = false;
      }
      job->answer.set_value(result);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool overdue_ = false;
};

}  // namespace

// SendMessageA blocks until the tool's thread handles the message; going through the sender bounds
// that wait. The arguments are captured by value.
std::optional<LRESULT> SendWithin(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  milliseconds deadline) {
  return CallWithin([=] { return SendMessageA(window, message, wparam, lparam); },
                    deadline);
}

std::optional<LRESULT> CallWithin(std::function<LRESULT()> call, milliseconds deadline) {
  return Sender::Instance().Call(std::move(call), deadline);
}

// Takes two round trips: the length first, then a copy into a buffer of length + 2 chars. A 7-char
// text gets a 9-byte buffer, WM_GETTEXT returns 7, and the string takes exactly those 7 chars.
std::optional<std::string> TextOf(HWND window) {
  const auto length = SendWithin(window, WM_GETTEXTLENGTH, 0, 0);
  if (!length) return std::nullopt;
  // Shared with the sender, which may still use it after a timeout.
  auto buffer =
      std::make_shared<std::vector<char>>(static_cast<std::size_t>(*length) + 2);
  const std::optional<LRESULT> copied = CallWithin(
      [=] {
        return SendMessageA(window, WM_GETTEXT, buffer->size(),
                            reinterpret_cast<LPARAM>(buffer->data()));
      },
      kDeadline);
  if (!copied) return std::nullopt;
  // A negative count is clamped to 0, which gives an empty string.
  return std::string(buffer->data(),
                     static_cast<std::size_t>(std::max<LRESULT>(*copied, 0)));
}

bool SetTextOf(HWND window, const std::string& text) {
  // Copied into shared storage because the worker may still send it after this call has returned
  // on a timeout.
  auto copy = std::make_shared<std::string>(text);
  const std::optional<LRESULT> set = CallWithin(
      [=] {
        return SendMessageA(window, WM_SETTEXT, 0,
                            reinterpret_cast<LPARAM>(copy->c_str()));
      },
      kDeadline);
  // A nonzero WM_SETTEXT result means the text was taken; no answer counts as not taken.
  return set.value_or(0) != 0;
}

// Checks the condition before the deadline, so a condition already true succeeds even with a zero
// deadline. Otherwise it polls every 20 ms.
bool Eventually(const std::function<bool()>& done, milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (done()) return true;
    // A tool that has not answered makes nothing come true.
    if (Sender::Instance().Overdue()) return false;
    if (std::chrono::steady_clock::now() >= end) return false;
    Sleep(20);
  }
}

std::string CaptionOf(HWND window) {
  char buffer[512] = {};
  // Not routed through the sender; a caption longer than 511 chars is cut off.
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

std::string ClassOf(HWND window) {
  char buffer[256] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return buffer;
}

// Kill runs on destruction, so a test that fails midway does not leave the tool running.
RunningTool::~RunningTool() { Kill(); }

// Returns false at the first step that fails, with the reason in *why, which must not be null. The
// steps are the start, readiness for input, the titled window, then each kLayout entry.
bool RunningTool::Start(const std::string& exe_path, std::string* why) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string command = "\"" + exe_path + "\"";
  if (!CreateProcessA(exe_path.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process_)) {
    *why = "cannot start " + exe_path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Ready once its loop first waits for input; the window is shown then.
  const auto seconds = std::to_string(kStartDeadline.count() / 1000);
  // 0 means ready; WAIT_TIMEOUT and any other value are reported separately below.
  const DWORD idle = WaitForInputIdle(process_.hProcess, kStartDeadline.count());
  if (idle != 0) {
    *why = idle == WAIT_TIMEOUT ? "not ready for input within " + seconds + " s"
                                : "cannot wait for the tool (error " +
                                      std::to_string(GetLastError()) + ")";
    return false;
  }
  bool exited = false;
  const bool shown = Eventually(
      [&] {
        // Checked on each poll, so a tool that crashes ends the wait at once instead of after
        // kStartDeadline.
        exited = WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
        for (HWND window : VisibleTopLevelWindowsOf(process_.dwProcessId)) {
          if (CaptionOf(window) == texts::kWindowTitle) {
            window_ = window;
            return true;
          }
        }
        return exited;
      },
      kStartDeadline);
  // A window can be found on the same poll that sees the process gone; that still fails and is
  // reported as the tool having ended.
  if (!shown || exited) {
    DWORD exit_code = 0;
    GetExitCodeProcess(process_.hProcess, &exit_code);
    *why = (exited ? "the tool ended (exit code " + std::to_string(exit_code) + ")"
                   : "after " + seconds + " s") +
           " with no visible window titled \"" + texts::kWindowTitle + "\"";
    return false;
  }

  // Every control must stand exactly at its place, with its caption.
  const std::vector<HWND> children = DirectChildrenOf(window_);
  // controls_ is filled in kLayout order; a failure part way leaves it holding only the entries
  // matched so far.
  for (const ExpectedControl& expected : kLayout) {
    HWND match = nullptr;
    for (HWND child : children) {
      const RECT rect = ClientRectOf(child, window_);
      if (rect.left == expected.left && rect.top == expected.top &&
          rect.right - rect.left == expected.width &&
          rect.bottom - rect.top == expected.height) {
        match = child;
        break;
      }
    }
    const std::string where =
        std::to_string(expected.left) + "," + std::to_string(expected.top) + " " +
        std::to_string(expected.width) + "x" + std::to_string(expected.height);
    if (!match) {
      *why = "no control at " + where;
      return false;
    }
    const std::string class_name = ClassOf(match);
    if ((expected.kind == Kind::Edit && !SameClass(class_name, "Edit")) ||
        (expected.kind == Kind::Button && !SameClass(class_name, "Button"))) {
      *why = "control at " + where + " is a " + class_name;
      return false;
    }
    if (!IsWindowVisible(match) || !IsWindowEnabled(match)) {
      *why = "control at " + where + " is hidden or disabled";
      return false;
    }
    const std::string text = TextOf(match).value_or("<no answer>");
    // Labels and buttons must show their caption; edit boxes must be empty.
    const std::string caption = expected.caption ? expected.caption : "";
    if (text != caption) {
      *why = "control at " + where + " shows \"" + text + "\", not \"" + caption + "\"";
      return false;
    }
    controls_.emplace_back(expected.control, match);
  }
  return true;
}

void RunningTool::Kill() {
  // Returns at once when nothing was started or after an earlier Kill.
  if (!process_.hProcess) return;
  // Terminates only a process still running, then waits up to kDeadline for it to end. The reset
  // after closing the handles makes a second call a no-op.
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, kDeadline.count());
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
  process_ = {};
  window_ = nullptr;
}

HWND RunningTool::control(Control which) const {
  for (const auto& [control, window] : controls_)
    if (control == which) return window;
  // Missing controls are reported here; the nullptr returned is then passed on by the caller,
  // whose own message follows.
  ADD_FAILURE() << "the tool has no " << NameOf(which);
  return nullptr;
}

// Never a default text: an empty answer would match an expected empty box.
std::string RunningTool::Text(Control which) const {
  const std::optional<std::string> text = TextOf(control(which));
  if (!text) {
    ADD_FAILURE() << "the tool did not give the text of its " << NameOf(which)
                  << " within " << kDeadline.count() << " ms";
    // A marker that no expected text can equal, so a comparison after a timeout fails too.
    return "<no answer>";
  }
  return *text;
}

void RunningTool::Type(Control which, const std::string& text) const {
  if (!SetTextOf(control(which), text))
    ADD_FAILURE() << "the tool did not take a text into its " << NameOf(which)
                  << " within " << kDeadline.count() << " ms";
}

void RunningTool::Click(Control which) const {
  // Posted, so the tool may still be handling the click on return. A click that opens a modal box
  // would keep a sent message unanswered until the box closed.
  if (!PostMessageA(control(which), BM_CLICK, 0, 0))
    ADD_FAILURE() << "cannot click the " << NameOf(which) << " (error " << GetLastError()
                  << ")";
}

void RunningTool::ClickAndWait(Control which) const {
  // Sent through the sender, so this returns after the tool's handler ends, or fails after the
  // deadline.
  if (!SendWithin(control(which), BM_CLICK, 0, 0))
    ADD_FAILURE() << "the tool did not finish a click on its " << NameOf(which)
                  << " within " << kDeadline.count() << " ms";
}

HWND RunningTool::VisibleDialog() const {
  // Returns the first visible top-level window of the tool's process with the dialog class, or
  // nullptr if there is none.
  for (HWND window : VisibleTopLevelWindowsOf(process_.dwProcessId))
    if (ClassOf(window) == kDialogClass) return window;
  return nullptr;
}

// Returns nullopt only if no dialog appears within deadline. Otherwise it records the box, presses
// OK and waits for the box to go and the tool's window to be enabled again, reporting each delay
// as a test failure.
std::optional<Notice> RunningTool::AnswerNotice(milliseconds deadline) const {
  HWND box = nullptr;
  if (!Eventually([&] { return (box = VisibleDialog()) != nullptr; }, deadline))
    return std::nullopt;
  Notice notice;
  notice.title = CaptionOf(box);
  const std::optional<std::string> text = TextOf(GetDlgItem(box, kNoticeTextId));
  if (!text) ADD_FAILURE() << "the message box did not give its text in time";
  notice.text = text.value_or("<no answer>");
  notice.has_owner = GetWindow(box, GW_OWNER) != nullptr;
  // Read while the box is still up, so a box that disables the tool's window shows false here.
  notice.tool_window_enabled = IsWindowEnabled(window_);
  for (HWND child : DirectChildrenOf(box))
    if (SameClass(ClassOf(child), "Button") && IsWindowVisible(child))
      notice.button_ids.push_back(GetDlgCtrlID(child));
  if (!PostMessageA(box, WM_COMMAND, IDOK, 0))
    ADD_FAILURE() << "cannot press OK on the message box (error " << GetLastError()
                  << ")";
  // Gone, and the tool's window usable again, before the next step.
  if (!Eventually([&] { return !IsWindow(box) || !IsWindowVisible(box); }))
    ADD_FAILURE() << "the message box stays after OK: " << notice.text;
  if (!Eventually([&] { return IsWindowEnabled(window_) != FALSE; }))
    ADD_FAILURE() << "the tool's window stays disabled after the message box";
  return notice;
}

bool RunningTool::NoNoticeWithin(milliseconds wait) const {
  // True only if no dialog appears within wait and the tool still answers a WM_NULL afterwards.
  if (Eventually([&] { return VisibleDialog() != nullptr; }, wait)) return false;
  // A tool stuck in a handler shows nothing either.
  return SendWithin(window_, WM_NULL, 0, 0).has_value();
}

HWND RunningTool::WaitForFileDialog(milliseconds deadline) const {
  HWND dialog = nullptr;
  // The result is not needed: dialog stays nullptr when nothing appears before the deadline.
  Eventually([&] { return (dialog = VisibleDialog()) != nullptr; }, deadline);
  return dialog;
}

bool RunningTool::WaitForExit(milliseconds deadline, DWORD* exit_code) {
  // Returns false on a timeout or a failed wait, leaving *exit_code untouched.
  if (WaitForSingleObject(process_.hProcess, deadline.count()) != WAIT_OBJECT_0)
    return false;
  GetExitCodeProcess(process_.hProcess, exit_code);
  return true;
}

HWND RunningTool::Focused() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Asks the system about the tool's GUI thread, so the focus of another process is read without
  // sending it a message.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info)) {
    ADD_FAILURE() << "cannot ask the tool's thread for its focus (error "
                  << GetLastError() << ")";
    return nullptr;
  }
  return info.hwndFocus;
}

bool PickInFileDialog(HWND dialog, const std::string& path) {
  HWND field = GetDlgItem(dialog, kFileNameFieldId);
  // Fails when the field is missing or does not take the path; OK is then posted, and this waits
  // only for the dialog to close, not for what the tool does with the file.
  if (!field || !SetTextOf(field, path)) return false;
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  return Eventually([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

std::vector<std::string> FilterLabelsOf(HWND dialog) {
  // The list is a Unicode control that Wine does not convert for an ANSI
  // reader; read it wide and turn it into the code page a user sees.
  HWND list = GetDlgItem(dialog, kFilterListId);
  std::vector<std::string> labels;
  const std::optional<LRESULT> count = SendWithin(list, CB_GETCOUNT, 0, 0);
  if (!count) {
    ADD_FAILURE() << "the file dialog did not count its file types in time";
    return labels;
  }
  for (LRESULT row = 0; row < *count; ++row) {
    // Shared with the worker for the same reason as the buffer in TextOf.
    auto buffer = std::make_shared<std::vector<wchar_t>>(1024);
    const std::optional<LRESULT> copied = CallWithin(
        [=] {
          return SendMessageW(list, CB_GETLBTEXT, row,
                              reinterpret_cast<LPARAM>(buffer->data()));
        },
        kDeadline);
    if (!copied) {
      ADD_FAILURE() << "the file dialog did not give file type " << row << " in time";
      // Stops at the first row with no answer and returns the labels read so far.
      break;
    }
    char label[2048] = {};
    // A length of -1 converts the terminator as well, so label is always null-terminated.
    WideCharToMultiByte(CP_ACP, 0, buffer->data(), -1, label, sizeof label, nullptr,
                        nullptr);
    labels.emplace_back(label);
  }
  return labels;
}

int SelectedFilterOf(HWND dialog) {
  const std::optional<LRESULT> row =
      SendWithin(GetDlgItem(dialog, kFilterListId), CB_GETCURSEL, 0, 0);
  if (!row) ADD_FAILURE() << "the file dialog did not say its file type in time";
  // CB_ERR both when nothing is selected and when there was no answer.
  return static_cast<int>(row.value_or(CB_ERR));
}

bool SelectFilter(HWND dialog, int row) {
  HWND list = GetDlgItem(dialog, kFilterListId);
  // CB_SETCURSEL returns the new row, or CB_ERR for a row out of range; either way a mismatch is
  // reported as failure. Setting the row this way does not notify the dialog.
  if (SendWithin(list, CB_SETCURSEL, row, 0).value_or(CB_ERR) != row) return false;
  // What the list tells its dialog when a user picks a row.
  return SendWithin(dialog, WM_COMMAND, MAKEWPARAM(kFilterListId, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(list))
      .has_value();
}

bool PressKeyOn(HWND window, WORD virtual_key, bool shift) {
  // SendInput reaches whatever window has focus, so nothing is sent unless this window becomes
  // foreground within Eventually's deadline.
  SetForegroundWindow(window);
  if (!Eventually([&] { return GetForegroundWindow() == window; })) return false;
  std::vector<INPUT> keys;
  auto key = [&](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    keys.push_back(input);
  };
  // Builds Shift down, key down, key up, Shift up: four events, or two without shift.
  if (shift) key(VK_SHIFT, false);
  key(virtual_key, false);
  key(virtual_key, true);
  if (shift) key(VK_SHIFT, true);
  const UINT sent = SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
  // True only if the system inserted every event.
  return sent == keys.size();
}

}  // namespace fenlodar::e2e
