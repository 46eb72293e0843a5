// The console face of the network commands, run in-process over a fake
// transport that answers at once: which bytes go to which handle and when,
// the progress line that only a console gets, the exit status of a run
// that was interrupted or could not list a folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "batch_run.h"
#include "file_io_calls.h"
#include "task_file_builder.h"
#include "temp_folder.h"
#include "texts.h"

namespace fenlodar::batch {
namespace {

using fenlodar::testing::TempFolder;
using fenlodar::testing::TypicalTaskFile;

// Both handles' writes and flushes, in the order they happened.
struct Journal {
  std::string events;
};

class JournalOutput : public Output {
 public:
  JournalOutput(Journal& journal, const char* name) : journal_(journal), name_(name) {}
  void Write(const std::string& bytes) override {
    journal_.events += std::string("[") + name_ + "]" + bytes;
    text += bytes;
  }
  void Flush() override { journal_.events += std::string("[") + name_ + " flush]"; }
  std::string text;

 private:
  Journal& journal_;
  const char* name_;
};

// Answers every request at once: a path ending in "/dead" with 404, any
// other with 206 and a size of 10. It says the user pressed Ctrl+C once
// `answers_before_stop` answers have been handed out (never when 0).
class InstantTransport : public net::Transport {
 public:
  explicit InstantTransport(std::size_t answers_before_stop = 0)
      : answers_before_stop_(answers_before_stop) {}
  net::TimePoint Now() override { return now_; }
  void Start(std::uint64_t id, const net::Request& request, net::TimePoint) override {
    net::Answer answer;
    const std::string dead = "/dead";
    if (request.url.size() >= dead.size() &&
        request.url.compare(request.url.size() - dead.size(), dead.size(), dead) == 0) {
      answer.status = 404;
    } else {
      answer.status = 206;
      answer.content_range = "bytes 0-0/10";
    }
    pending_.emplace_back(id, answer);
  }
  void Wait(net::TimePoint until,
            std::vector<std::pair<std::uint64_t, net::Answer>>& answers) override {
    if (Interrupted()) return;
    if (pending_.empty()) {
      now_ = until;
      return;
    }
    answers.push_back(pending_.front());
    pending_.pop_front();
    ++answered_;
  }
  bool Interrupted() override {
    return answers_before_stop_ != 0 && answered_ >= answers_before_stop_;
  }

 private:
  net::TimePoint now_{};
  std::deque<std::pair<std::uint64_t, net::Answer>> pending_;
  std::size_t answered_ = 0;
  std::size_t answers_before_stop_;
};

class NetworkFaceTest : public ::testing::Test {
 protected:
  int Run(const std::vector<std::string>& args, bool console,
          InstantTransport& transport) {
    Network network;
    network.transport = [&transport] { return &transport; };
    network.progress = console;
    return RunBatch(args, "test", out, err, network);
  }
  TempFolder folder;
  Journal journal;
  JournalOutput out{journal, "out"};
  JournalOutput err{journal, "err"};
};

std::string Progress(const std::string& count) {
  return std::string("\r") + texts::kBatchProgress + count;
}
const std::string kBlank =
    "\r" + std::string(std::string(texts::kBatchProgress).size() + 3, ' ') + "\r";

// On a console the progress line is blanked out before each result line
// and at the end; each line is sent on before the next one is asked for.
TEST_F(NetworkFaceTest, ProgressOnAConsoleIsClearedBeforeEachLine) {
  const std::string a =
      folder.Put("a.td.cfg", TypicalTaskFile("http://127.0.0.1:9/a", ""));
  const std::string b =
      folder.Put("b.td.cfg", TypicalTaskFile("http://127.0.0.1:9/dead", ""));
  InstantTransport transport;
  EXPECT_EQ(Run({"check", "--tsv", folder.path()}, true, transport),
            kExitSomeRefusedOrFailed);
  const std::string line_a = "alive\t" + a + "\thttp://127.0.0.1:9/a\t10\r\n";
  const std::string line_b = "dead\t" + b + "\thttp://127.0.0.1:9/dead\thttp-404\r\n";
  const std::string summary =
      std::string(texts::kBatchSummaryBefore) + "2" + texts::kBatchSummaryAfter;
  const std::string shown = "[err]" + Progress("0/2") + "[err flush]" +  //
                            "[err]" + kBlank + "[err flush]" +           //
                            "[out]" + line_a + "[out flush]" +           //
                            "[err]" + Progress("1/2") + "[err flush]" +  //
                            "[err]" + kBlank + "[err flush]" +           //
                            "[out]" + line_b + "[out flush]" +           //
                            "[err]" + Progress("2/2") + "[err flush]" +  //
                            "[err]" + kBlank + "[err flush]" +           //
                            "[err]" + summary;
  EXPECT_EQ(journal.events.substr(0, shown.size()), shown);
}

// Without a console standard error gets the summary and nothing else, and
// each line is still sent on as it comes.
TEST_F(NetworkFaceTest, NoProgressWithoutAConsole) {
  const std::string a =
      folder.Put("a.td.cfg", TypicalTaskFile("http://127.0.0.1:9/a", ""));
  InstantTransport transport;
  EXPECT_EQ(Run({"check", folder.path()}, false, transport), kExitAllHandled);
  EXPECT_EQ(err.text, "");
  const std::string line = std::string(texts::kBatchStatusAlive) + "  " + a + "  " +
                           texts::kCaptionOriginalAddress + " http://127.0.0.1:9/a  " +
                           texts::kBatchSizeBefore + "10" + texts::kBatchSizeAfter +
                           "\r\n";
  EXPECT_EQ(journal.events.substr(0, line.size() + 16), "[out]" + line + "[out flush]");
}

// Ctrl+C: the lines already printed, the summary of those, status 1.
TEST_F(NetworkFaceTest, AnInterruptedRunEndsWithWhatItHasAndStatusOne) {
  for (const char* name : {"a.td.cfg", "b.td.cfg", "c.td.cfg"})
    folder.Put(name, TypicalTaskFile(std::string("http://127.0.0.1:9/") + name, ""));
  for (const char* command : {"check", "refresh"}) {
    SCOPED_TRACE(command);
    out.text.clear();
    err.text.clear();
    InstantTransport transport(1);
    EXPECT_EQ(Run({command, "--tsv", folder.path()}, false, transport),
              kExitSomeRefusedOrFailed);
    EXPECT_EQ(out.text, "alive\t" + folder.PathOf("a.td.cfg") +
                            "\thttp://127.0.0.1:9/a.td.cfg\t10\r\n");
    const std::string summary = std::string(texts::kBatchSummaryBefore) + "1" +
                                texts::kBatchSummaryAfter + texts::kBatchStatusAlive +
                                " 1";
    EXPECT_NE(err.text.find(texts::kBatchInterrupted), std::string::npos) << err.text;
    EXPECT_NE(err.text.find(summary), std::string::npos) << err.text;
  }
}

BOOL WINAPI FindNextFails(HANDLE, LPWIN32_FIND_DATAA) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// Every task alive, but a folder not listed to its end: not a clean run.
TEST_F(NetworkFaceTest, AFolderNotListedWholeEndsWithStatusOne) {
  folder.Put("a.td.cfg", TypicalTaskFile("http://127.0.0.1:9/a", ""));
  folder.Put("b.td.cfg", TypicalTaskFile("http://127.0.0.1:9/b", ""));
  for (const char* command : {"check", "refresh"}) {
    SCOPED_TRACE(command);
    InstantTransport whole;
    EXPECT_EQ(Run({command, "--tsv", folder.path()}, false, whole), kExitAllHandled);
    PlatformFileCalls().FindNextFileA = FindNextFails;
    InstantTransport cut;
    const int status = Run({command, "--tsv", folder.path()}, false, cut);
    PlatformFileCalls() = RealFileCalls();
    EXPECT_EQ(status, kExitSomeRefusedOrFailed);
  }
}

}  // namespace
}  // namespace fenlodar::batch
